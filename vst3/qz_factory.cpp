// The module's class factory.
#include "vst3/qz_factory.h"

#include <cstring>
#include <new>
#include <utility>

#include "vst3/class_info.h"
#include "vst3/host_strings.h"
#include "vst3/qz_vst3.h"

namespace velkor {
namespace {

using namespace vst3;

// Fills the fields that all three class-record versions share. The memset comes first and zeroes
// the whole record, so string tails the copies leave untouched and padding bytes reach the host as
// zeros.
template <typename Info>
void fillCommon(Info& info) {
  std::memset(&info, 0, sizeof info);
  // This is the same class id that createInstance compares against, so a host that creates from
  // this record gets a plug-in object.
  std::memcpy(info.cid, kQzVst3ClassId.bytes, sizeof info.cid);
  info.cardinality = PClassInfo::kManyInstances;
  copyUtf8(kClassCategory, info.category, sizeof info.category);
}

}  // namespace

// The function-local static is built once on first call and is never destroyed. Each call adds one
// reference, which the caller owns and gives back with release.
QzFactory* QzFactory::acquire() {
  static QzFactory factory;
  factory.addRef();
  return &factory;
}

tresult QzFactory::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  // One IPluginFactory3 pointer answers all four ids. A successful query adds a reference that the
  // caller must release.
  if (uidEquals(iid, iid::FUnknown) || uidEquals(iid, iid::IPluginFactory) ||
      uidEquals(iid, iid::IPluginFactory2) || uidEquals(iid, iid::IPluginFactory3)) {
    *obj = static_cast<IPluginFactory3*>(this);
    addRef();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 QzFactory::addRef() { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

// A compare-exchange loop is used instead of fetch_sub so the count can never wrap below zero. On
// failure, compare_exchange_weak reloads count, so the loop retries with the current value until
// its own decrement succeeds.
uint32 QzFactory::release() {
  uint32 count = refCount_.load(std::memory_order_relaxed);
  do {
    if (count == 0) return 0;  // an unbalanced release changes nothing
  } while (!refCount_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
  // Here count is the value before the decrement, so 1 means the last reference just went. The
  // host context is then dropped, and a later acquire starts without one. The static object itself
  // is not freed.
  if (count == 1) setHostContext(nullptr);
  return count - 1;
}

tresult QzFactory::getFactoryInfo(PFactoryInfo* info) {
  if (info == nullptr) return kInvalidArgument;
  // Zeroing the record first leaves every string field terminated, even where the copied text is
  // shorter than its field.
  std::memset(info, 0, sizeof *info);
  copyUtf8(kVendorName, info->vendor, sizeof info->vendor);
  copyUtf8(kVendorUrl, info->url, sizeof info->url);
  copyUtf8(kVendorEmail, info->email, sizeof info->email);
  info->flags = PFactoryInfo::kUnicode;
  return kResultOk;
}

// Only index 0 is accepted by the three getClassInfo variants below.
int32 QzFactory::countClasses() { return 1; }

tresult QzFactory::getClassInfo(int32 index, PClassInfo* info) {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  fillCommon(*info);
  copyUtf8(kClassName, info->name, sizeof info->name);
  return kResultOk;
}

tresult QzFactory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  fillCommon(*info);
  copyUtf8(kClassName, info->name, sizeof info->name);
  info->classFlags = 0;
  copyUtf8(kClassSubCategories, info->subCategories, sizeof info->subCategories);
  copyUtf8(kVendorName, info->vendor, sizeof info->vendor);
  copyUtf8(kClassVersion, info->version, sizeof info->version);
  copyUtf8(kSdkVersion, info->sdkVersion, sizeof info->sdkVersion);
  return kResultOk;
}

tresult QzFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  fillCommon(*info);
  // The name, vendor and version strings are UTF-16 here, with 64 units each. The subcategories
  // stay UTF-8, as in the other records.
  copyUtf16(kClassName, info->name, 64);
  info->classFlags = 0;
  copyUtf8(kClassSubCategories, info->subCategories, sizeof info->subCategories);
  copyUtf16(kVendorName, info->vendor, 64);
  copyUtf16(kClassVersion, info->version, 64);
  copyUtf16(kSdkVersion, info->sdkVersion, 64);
  return kResultOk;
}

tresult QzFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (cid == nullptr || iid == nullptr) return kInvalidArgument;
  // Any other class id ends here with kNoInterface, and *obj has already been set to null.
  if (!uidEquals(cid, kQzVst3ClassId)) return kNoInterface;
  QzVst3* plugin = nullptr;
  // Either the allocation or the constructor may throw. Both cases become kOutOfMemory, with *obj
  // still null.
  try {
    plugin = new QzVst3();
  } catch (...) {
    return kOutOfMemory;
  }
  // On success the object's queryInterface adds a reference for the caller. The release below then
  // leaves the caller's reference as the only one; when the query fails, no reference is left.
  const tresult result = plugin->queryInterface(iid, obj);
  plugin->release();  // the answered interface holds the only reference, or none is left
  return result;
}

// The new context gets its reference before the old one is released, so setting the same context
// twice keeps it alive. The old context is released after the lock is dropped, so host code run by
// that release never runs under contextMutex_.
tresult QzFactory::setHostContext(FUnknown* context) {
  FUnknown* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(contextMutex_);
    if (context != nullptr) context->addRef();
    old = std::exchange(hostContext_, context);
  }
  if (old != nullptr) old->release();
  return kResultOk;
}

}  // namespace velkor
