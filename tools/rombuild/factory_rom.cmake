# The factory sound ROM: built from the installed FluidR3 General MIDI soundfont by
# velkor-rombuild (tools/rombuild/CMakeLists.txt) and embedded as the built-in container.
# Included from the top-level CMakeLists before rom/ so that the embedding seam sees the path.
set(VELKOR_SOUNDFONT /usr/share/sounds/sf2/FluidR3_GM.sf2 CACHE FILEPATH
    "FluidR3_GM.sf2 from the Debian package fluid-soundfont-gm: the source of the factory ROM")
# The instrument table, and the committed keymap list whose keymaps keep their indices.
set(VELKOR_FACTORY_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tools/rombuild/factory_sources.tsv)
set(VELKOR_FACTORY_PINNED ${CMAKE_CURRENT_SOURCE_DIR}/tools/rombuild/factory_keymaps.tsv)
set(VELKOR_FACTORY_ROM ${CMAKE_BINARY_DIR}/tools/rombuild/factory_sound_rom.qzd)
set(VELKOR_FACTORY_KEYMAPS ${CMAKE_BINARY_DIR}/tools/rombuild/factory_keymaps.tsv)
if(NOT VELKOR_ROM_FILE)
  if(NOT EXISTS ${VELKOR_SOUNDFONT})
    message(FATAL_ERROR "The factory sound ROM is built from ${VELKOR_SOUNDFONT}, which is missing. "
                        "Install the Debian package fluid-soundfont-gm (bash tools/setup.sh does), "
                        "or set VELKOR_SOUNDFONT to the file.")
  endif()
  set(VELKOR_ROM_FILE ${VELKOR_FACTORY_ROM})
  set(VELKOR_BUILDS_FACTORY_ROM ON)
endif()
