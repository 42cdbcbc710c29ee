// A sample memory provider for Linux that backs each block with transparent huge pages where
// the kernel offers them (2 MiB-aligned anonymous mappings marked MADV_HUGEPAGE). With "never"
// in /sys/kernel/mm/transparent_hugepage/enabled the blocks are ordinary pages, which still work.
#pragma once

#include "rom/sample_block.h"

namespace velkor {

const SampleMemoryProvider* largePageSampleMemory();

// Installs largePageSampleMemory(); called by the shells before their first engine.
void useLargePagesForSamples();

}  // namespace velkor
