// The module's exported entry points.
#include "vst3/module_entry.h"

#include <atomic>

#include "vst3/qz_factory.h"

namespace velkor {
namespace {

// Counts ModuleEntry calls not yet matched by ModuleExit; only the first entry stores the handle,
// and only the exit that takes the count from 1 to 0 clears it.
std::atomic<int> entryCount{0};
std::atomic<void*> handle{nullptr};

}  // namespace

void* moduleHandle() { return handle.load(); }

}  // namespace velkor

vst3::IPluginFactory* GetPluginFactory() { return velkor::QzFactory::acquire(); }

bool ModuleEntry(void* sharedLibraryHandle) {
  if (velkor::entryCount.fetch_add(1) == 0) velkor::handle.store(sharedLibraryHandle);
  return true;
}

bool ModuleExit() {
  if (velkor::entryCount.load() > 0 && velkor::entryCount.fetch_sub(1) == 1) {
    velkor::handle.store(nullptr);
  }
  return true;
}
