# A plug-in module as hosts load it: a shared object named OUTPUT (without suffix) in DIRECTORY
# (default: the target's build folder) whose only exported symbols are those the version
# script MAP lists. The C++ runtime is linked statically and every other symbol stays local,
# so the module loads into hosts built with other toolchains and never binds to a host's copy
# of the runtime or of our core. Sanitizer builds keep the shared runtime the sanitizers
# intercept and take their runtimes from the host executable, so only the release module is
# checked for unresolved symbols.
# velkor_plugin_module(target OUTPUT name SUFFIX .so MAP file [DIRECTORY dir] SOURCES ... DEPS ...)
function(velkor_plugin_module target)
  cmake_parse_arguments(ARG "" "OUTPUT;SUFFIX;MAP;DIRECTORY" "SOURCES;DEPS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT}
    PREFIX ""
    SUFFIX ${ARG_SUFFIX}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${ARG_MAP}
  )
  if(ARG_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_DIRECTORY})
  endif()
  target_link_options(${target} PRIVATE -Wl,--version-script=${ARG_MAP} -Wl,--exclude-libs,ALL)
  if(NOT VELKOR_SANITIZE AND NOT VELKOR_TSAN AND NOT VELKOR_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--no-undefined)
  endif()
  velkor_warnings(${target})
endfunction()
