#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Windows build under Wine, the code that needs no
# Windows API natively with sanitizers, and a bounded fuzzing run.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash tools/setup.sh

export VE_BUILD="$racine/build"
# The product as shipped: 32-bit. Everything is built, tests included, so both widths stay compiled.
cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win32
# What runs under Wine here: the same sources for x86-64 Windows.
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win
cmake -S . -B build/natif -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DFUZZ=ON >/dev/null
cmake --build build/natif

echo "== Native tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
ctest --test-dir build/natif --output-on-failure -j2

echo "== Windows tests under Wine"
trap 'bash tools/wine-stop.sh' EXIT
eval "$(VE_XVFB=1 bash tools/wine-start.sh)"
ctest --test-dir build/win --output-on-failure -j2 --timeout 600
