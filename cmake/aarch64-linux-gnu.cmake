# 64-bit ARM Linux, with Debian's cross compiler (g++-aarch64-linux-gnu):
#   cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...
# .ci/arm64.sh builds with it and runs the tests under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under qemu-aarch64. They and the programs they start
# (through binfmt_misc) take the target's libraries from the system, as
# Debian's multiarch packages install them (libc6:arm64, libstdc++6:arm64;
# the gconv modules of libc6:arm64 give iconv its CP932).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# GoogleTest lists a program's tests when ctest runs, so that building
# needs no qemu.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
