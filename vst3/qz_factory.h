// The module's class factory (versions 1–3): vendor record, the one "Velkor" class in ASCII
// and UTF-16 form, instance creation, and the host context a version-3 host hands over.
#pragma once

#include <atomic>
#include <mutex>

#include "vst3/vst3_abi.h"

namespace velkor {

class QzFactory final : public vst3::IPluginFactory3 {
 public:
  // The process's one factory, with one more reference for the caller (GetPluginFactory).
  static QzFactory* acquire();

  // Any thread.
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  // At count 0 the host context is dropped; the factory itself is static and stays valid.
  vst3::uint32 release() override;

  // UI thread (hosts also scan from worker threads: these only read constants).
  vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override;
  vst3::int32 countClasses() override;
  vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override;
  vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override;
  vst3::tresult getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) override;
  // Creates a plug-in object for our class id and answers iid from it; the first instance of
  // the process builds the shared core. kNoInterface for another class or interface.
  vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override;
  vst3::tresult setHostContext(vst3::FUnknown* context) override;

 private:
  QzFactory() = default;

  std::atomic<vst3::uint32> refCount_{0};
  std::mutex contextMutex_;
  vst3::FUnknown* hostContext_ = nullptr;  // referenced while set
};

}  // namespace velkor
