# Cross-builds a native Windows console program with Debian's MinGW-w64
# (g++-mingw-w64-x86-64):
#   cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake -DBUILD_TESTING=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)

# The POSIX threads flavour: libstdc++ needs it for std::thread, and the
# program links it statically anyway.
find_program(CMAKE_C_COMPILER NAMES ${triple}-gcc-posix ${triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Header-only packages (CLI11, nlohmann-json) are found where the build
# machine keeps them.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The standard-conforming printf and scanf family, not the old msvcrt's:
# "%.2lf" of 1e300 prints every digit, "inf" and hexadecimal replies read.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
# One executable that needs no DLL beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

# Tests run under Wine.
find_program(WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE})
endif()
