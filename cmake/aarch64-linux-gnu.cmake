# Cross-builds for 64-bit ARM Linux on a Debian x86-64 machine: Debian's aarch64-linux-gnu cross
# compiler, the arm64 libraries installed beside the machine's own through multiarch (the
# ":arm64" packages), and the tests run under qemu's user-mode emulator.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# Needs g++-aarch64-linux-gnu, qemu-user-static and the :arm64 -dev packages the build finds;
# scripts/test-aarch64 installs them.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(HYPOTROCHOID_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${HYPOTROCHOID_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HYPOTROCHOID_CROSS_TRIPLET}-g++)

# The compiler's own libraries live under /usr/aarch64-linux-gnu, the :arm64 packages under
# /usr/lib/aarch64-linux-gnu and /usr/include/aarch64-linux-gnu. Searching "/" with the
# architecture named finds the latter before anything of the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${HYPOTROCHOID_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${HYPOTROCHOID_CROSS_TRIPLET} /)
# Programs (Python, code generators' helpers) run on the build machine; libraries, headers and
# package files must be arm64 ones.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the arm64 .pc files.
set(ENV{PKG_CONFIG_LIBDIR}
    /usr/lib/${HYPOTROCHOID_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The build runs programs it made (the font generator) and the tests run them all, so qemu is
# needed even to build. Without -L: the :arm64 C library's loader sits at
# /lib/ld-linux-aarch64.so.1, where the programs look for it, beside its own libc.so.6.
# -L /usr/aarch64-linux-gnu would pair the cross compiler's loader with that libc, two builds of
# one C library, and forked children and threads then hang.
find_program(HYPOTROCHOID_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HYPOTROCHOID_QEMU_AARCH64})
