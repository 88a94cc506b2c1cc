# Sourced: which build the demo and benchmark scripts run. The shipped 32-bit program wherever this machine runs
# 32-bit programs, the x86-64 build otherwise; VE_LARGEUR=32 or 64 chooses instead.
#   sets VE_LARGEUR, VE_CONSTRUCTION (the build folder's name under the build folder) and VE_CHAINE (toolchain)
_outils="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export VE_LARGEUR="${VE_LARGEUR:-$(bash "$_outils/largeur-machine.sh")}"
if [ "$VE_LARGEUR" = 32 ]; then
    VE_CONSTRUCTION=win32
    VE_CHAINE=cmake/mingw-i686.cmake
else
    VE_CONSTRUCTION=win
    VE_CHAINE=cmake/mingw-x86_64.cmake
fi
echo "== $VE_LARGEUR-bit build ($VE_CONSTRUCTION)" >&2
