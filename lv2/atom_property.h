// A property of an atom:Object looked up with every property's header and value checked
// against the object's size, so that an object whose sizes do not add up (from a host, a UI or
// another process) ends the lookup instead of reading past it. Header-only: the DSP and the
// UI binary both use it.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include <cstdint>

namespace velkor {

// The value of key in object, or null. object->atom.size must already lie within the buffer.
inline const LV2_Atom* lv2FindProperty(const LV2_Atom_Object* object, LV2_URID key) {
  if (object->atom.size < sizeof(LV2_Atom_Object_Body)) return nullptr;
  const auto* begin = reinterpret_cast<const uint8_t*>(&object->body);
  const uint32_t end = object->atom.size;
  uint32_t offset = sizeof(LV2_Atom_Object_Body);
  while (offset <= end && end - offset >= sizeof(LV2_Atom_Property_Body)) {
    const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(begin + offset);
    const uint32_t valueSize = property->value.size;
    if (valueSize > end - offset - sizeof(LV2_Atom_Property_Body)) return nullptr;
    if (property->key == key) return &property->value;
    const uint64_t step = lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Property_Body)) + valueSize);
    if (step > end - offset) return nullptr;
    offset += static_cast<uint32_t>(step);
  }
  return nullptr;
}

}  // namespace velkor
