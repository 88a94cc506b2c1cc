# Sourced: the Wine environment of a build folder (default: build/ at the top of the repository).
# Everything lives inside the build folder: the prefix, and HOME, which Wine's Documents folder links to.
# 64-bit Wine: on a kernel that runs no 32-bit Linux programs, the tests run the x86-64 Windows build.
_racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VE_BUILD="${VE_BUILD:-$_racine/build}"
export WINEPREFIX="$VE_BUILD/wineprefix"
export WINEARCH=win64
export VE_WINE=/usr/lib/wine/wine64
export VE_WINESERVER=/usr/lib/wine/wineserver64
export HOME="$VE_BUILD/home"
export LANG=fr_FR.UTF-8
export LC_ALL=fr_FR.UTF-8
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$HOME"
