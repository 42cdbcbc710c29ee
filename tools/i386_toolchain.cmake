# Builds the tree for 32-bit x86 (i386) with Debian's multilib compilers (gcc-multilib,
# g++-multilib) and i386 libraries from the multiarch archive. Used by tools/build_vst2_i386.sh.
# The system is left unnamed: i386 programs run on the x86-64 build machine, so the build-time
# generators (glyph atlases) are built and run like in a native build.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_ASM_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
