# Cross-build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the editor's Xlib comes from Debian's
# arm64 architecture (dpkg --add-architecture arm64; libx11-dev:arm64 libxext-dev:arm64), the tests' Google
# Test and X test extension likewise (libgtest-dev:arm64 libxtst-dev:arm64).
#   cmake -S . -B build/aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux.cmake -DTEMBRIO_TESTY=OFF
# Programs built here that the build itself runs (the LV2 description's writer, the tests' listing) run under
# qemu-user (Debian: qemu-user), as the test command runs the renderer and the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AARCH64_PREFIX aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${AARCH64_PREFIX}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${AARCH64_PREFIX}-g++)
if(NOT CMAKE_C_COMPILER OR NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "The aarch64 cross compiler is missing: ${AARCH64_PREFIX}-g++ (Debian: g++-aarch64-linux-gnu)")
endif()

# The cross compiler's own libraries in /usr/aarch64-linux-gnu; the arm64 packages' in /usr/lib/aarch64-linux-gnu
# (found under the root / through the library architecture), their headers in /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE ${AARCH64_PREFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${AARCH64_PREFIX} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the arm64 descriptions only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${AARCH64_PREFIX}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# GCC contracts a × b + c into one fused multiply-add by default on aarch64, which changes the bits; the
# project's -ffp-contract=off (CMakeLists.txt) forbids it here too.
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off")

# The C library is the cross compiler's (/usr/aarch64-linux-gnu/lib) first: its loader is the one -L gives, and
# the arm64 architecture's own C library (a dependency of its Xlib) is another build that must not mix with it.
find_program(TEMBRIO_QEMU_AARCH64 qemu-aarch64)
if(TEMBRIO_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TEMBRIO_QEMU_AARCH64} -L /usr/${AARCH64_PREFIX}
                                    -E LD_LIBRARY_PATH=/usr/${AARCH64_PREFIX}/lib)
endif()
