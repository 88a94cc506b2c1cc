# Sourced: the Wine environment of a build folder (default: build/ at the top of the repository) for one width.
#   VE_LARGEUR   32 (the shipped program, 32-bit Wine in a win32 prefix) or 64 (the x86-64 build under wine64);
#                default 64. tools/largeur-machine.sh tells whether this machine can run 32.
# Everything lives inside the build folder, one of each per width: the prefix, and HOME, which Wine's Documents
# folder links to.
_racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VE_BUILD="${VE_BUILD:-$_racine/build}"
export VE_LARGEUR="${VE_LARGEUR:-64}"
case "$VE_LARGEUR" in
32)
    export WINEARCH=win32
    export VE_WINE=/usr/lib/wine/wine
    export VE_WINESERVER=/usr/lib/wine/wineserver32
    export WINEPREFIX="$VE_BUILD/wineprefix32"
    export HOME="$VE_BUILD/home32"
    ;;
64)
    export WINEARCH=win64
    export VE_WINE=/usr/lib/wine/wine64
    export VE_WINESERVER=/usr/lib/wine/wineserver64
    export WINEPREFIX="$VE_BUILD/wineprefix"
    export HOME="$VE_BUILD/home"
    ;;
*)
    echo "VE_LARGEUR=$VE_LARGEUR: 32 or 64 expected" >&2
    return 2 2>/dev/null || exit 2
    ;;
esac
# The loader starts the same server that wine-start.sh makes persistent and wine-stop.sh ends.
export WINESERVER="$VE_WINESERVER"
# Where wine-start.sh leaves the display it chose and the Xvfb it started, for this width.
export VE_FICHIER_AFFICHAGE="$VE_BUILD/display$VE_LARGEUR"
export VE_FICHIER_XVFB="$VE_BUILD/xvfb$VE_LARGEUR.pid"
export LANG=fr_FR.UTF-8
export LC_ALL=fr_FR.UTF-8
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$HOME"
