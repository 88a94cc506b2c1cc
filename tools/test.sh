#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Windows suite under Wine in each width this machine
# can run (the shipped 32-bit build under 32-bit Wine wherever the machine runs 32-bit programs, and the x86-64
# build under wine64), the code that needs no Windows API natively with sanitizers, and a bounded fuzzing run.
# The tests run in a loopback of their own when they can (tools/essais.sh).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash tools/setup.sh

export VE_BUILD="$racine/build"
# The product as shipped: 32-bit. Everything is built, tests included.
cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win32
# The same sources for x86-64 Windows: they guard the 64-bit build, and run where 32-bit Wine cannot.
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win
cmake -S . -B build/natif -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DFUZZ=ON >/dev/null
cmake --build build/natif

# A loopback of its own: the tests' fixed addresses (127.0.x.y:5010) cannot collide with another run on this
# machine. It needs root (CI is) and a kernel that lets us make a network namespace.
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null &&
    unshare -n true 2>/dev/null; then
    echo "== Loopback: a network namespace of this run's own (unshare -n)"
    exec unshare -n -- bash -c 'ip link set lo up && exec bash tools/essais.sh'
fi
echo "== Loopback: shared with the machine (no network namespace could be made); tests use fixed 127.x addresses"
exec bash tools/essais.sh
