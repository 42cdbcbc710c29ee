// What the module tells hosts about itself: the factory's vendor record and the one class.
#pragma once

#include "vst3/vst3_abi.h"

namespace velkor {

// Hosts store this id with their projects: it must never change.
inline constexpr vst3::Uid kQzVst3ClassId = vst3::makeUid(0xD3A9C81E, 0x5F2B4C07, 0x9E61A4B8, 0x0C7F2D95);

inline constexpr char kVendorName[] = "Velkor Audio";
inline constexpr char kVendorUrl[] = "https://velkor.example";
inline constexpr char kVendorEmail[] = "mailto:support@velkor.example";
inline constexpr char kClassName[] = "Velkor";
inline constexpr char kClassCategory[] = "Audio Module Class";
inline constexpr char kClassSubCategories[] = "Instrument|Synth|Sampler";
inline constexpr char kClassVersion[] = "1.0.0";
inline constexpr char kSdkVersion[] = "VST 3.6.10";

}  // namespace velkor
