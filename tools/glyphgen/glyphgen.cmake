# velkor-glyphgen: rasterises the editor's glyph atlases and logo with FreeType at build time.
# Included from editor/CMakeLists.txt, so that the generated sources belong to velkor_editor's
# folder. Like velkor-rombuild, the tool is built optimised and without sanitizers.
set(VELKOR_FONT_DIR /usr/share/fonts/truetype/dejavu)
set(VELKOR_FONT_REGULAR ${VELKOR_FONT_DIR}/DejaVuSans.ttf CACHE FILEPATH
    "Regular face of the editor's text (Debian package fonts-dejavu-core)")
set(VELKOR_FONT_BOLD ${VELKOR_FONT_DIR}/DejaVuSans-Bold.ttf CACHE FILEPATH
    "Bold face of the editor's text (Debian package fonts-dejavu-core)")
set(VELKOR_FONT_DISPLAY ${VELKOR_FONT_DIR}/DejaVuSansCondensed-Bold.ttf CACHE FILEPATH
    "Display face of the product title (Debian package fonts-dejavu-extra)")
foreach(font ${VELKOR_FONT_REGULAR} ${VELKOR_FONT_BOLD} ${VELKOR_FONT_DISPLAY})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "The editor's glyph atlases are made from ${font}, which is missing. "
                        "Install fonts-dejavu-core and fonts-dejavu-extra (bash tools/setup.sh does).")
  endif()
endforeach()

# A build whose own programs cannot run on the build machine (the i386 VST 2.4 module) takes
# the generator of a native build instead.
set(VELKOR_GLYPHGEN "" CACHE FILEPATH "A velkor-glyphgen that runs on the build machine")
if(VELKOR_GLYPHGEN)
  set(velkor_glyphgen_command ${VELKOR_GLYPHGEN})
else()
  find_package(Freetype REQUIRED)
  add_executable(velkor_glyphgen ${PROJECT_SOURCE_DIR}/tools/glyphgen/glyphgen_main.cpp)
  get_target_property(glyphgen_options velkor_glyphgen COMPILE_OPTIONS)
  if(glyphgen_options)
    list(FILTER glyphgen_options EXCLUDE REGEX "sanitize")
    set_property(TARGET velkor_glyphgen PROPERTY COMPILE_OPTIONS ${glyphgen_options})
  endif()
  target_compile_options(velkor_glyphgen PRIVATE -O2)
  target_link_libraries(velkor_glyphgen PRIVATE Freetype::Freetype)
  set_target_properties(velkor_glyphgen PROPERTIES OUTPUT_NAME velkor-glyphgen)
  velkor_warnings(velkor_glyphgen)
  set(velkor_glyphgen_command velkor_glyphgen)
endif()

set(VELKOR_GLYPH_ATLASES ${CMAKE_CURRENT_BINARY_DIR}/glyph_atlases.cpp)
set(VELKOR_LOGO_IMAGES ${CMAKE_CURRENT_BINARY_DIR}/logo_images.cpp)
add_custom_command(OUTPUT ${VELKOR_GLYPH_ATLASES} ${VELKOR_LOGO_IMAGES}
                   COMMAND ${velkor_glyphgen_command} ${VELKOR_FONT_REGULAR} ${VELKOR_FONT_BOLD}
                           ${VELKOR_FONT_DISPLAY} ${VELKOR_GLYPH_ATLASES} ${VELKOR_LOGO_IMAGES}
                   DEPENDS ${velkor_glyphgen_command} ${VELKOR_FONT_REGULAR} ${VELKOR_FONT_BOLD}
                           ${VELKOR_FONT_DISPLAY}
                   COMMENT "Rasterising the editor's glyph atlases and logo"
                   VERBATIM)
