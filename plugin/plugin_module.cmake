# velkor_plugin_module(target OUTPUT_NAME name MAP file [DIRECTORY dir]): makes a MODULE
# library a host loads with dlopen: <name>.so (in dir when given), hidden symbols with only the
# version script's entry points exported, every static library's symbols local, and the C++
# runtime linked statically, so the module loads into hosts built with other toolchains and
# never binds to a host's copies of the runtime or of our core. Sanitizer builds keep the
# shared runtime the sanitizers intercept and take their runtimes from the host executable, so
# only the release module links the runtime statically and is checked for unresolved symbols.
function(velkor_plugin_module target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;MAP;DIRECTORY" "" ${ARGN})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    PREFIX ""
    SUFFIX ".so"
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
