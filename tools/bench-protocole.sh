#!/usr/bin/env bash
# Figures of the information request under Wine (not a test): median DemandeInfo time on a kept loopback
# connection against a plain blocking Winsock client, and the console's CPU time during a 15 s reply wait.
# Uses $VE_BUILD (default build/) for its build folder and Wine prefix; the shipped 32-bit program wherever this
# machine runs 32-bit programs (VE_LARGEUR=64 measures the x86-64 build).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
export VE_BUILD="${VE_BUILD:-$racine/build}"
source tools/largeur-construction.sh
cmake -S . -B "$VE_BUILD/$VE_CONSTRUCTION" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VE_CHAINE" -DVE_BUILD_DIR="$VE_BUILD" >/dev/null 2>&1
cmake --build "$VE_BUILD/$VE_CONSTRUCTION" --target BenchProtocole InterrogeServeur >/dev/null
source tools/wine-env.sh
if [ -z "${DISPLAY:-}" ] && [ -f "$VE_FICHIER_AFFICHAGE" ]; then export DISPLAY="$(cat "$VE_FICHIER_AFFICHAGE")"; fi
demarre=0
if [ -z "${DISPLAY:-}" ]; then
    eval "$(VE_XVFB=1 bash tools/wine-start.sh)"
    demarre=1
fi
# The wineserver's own CPU time is part of the cost of every wait under Wine: shown beside the figures.
# Only the wineserver of this prefix: it works in /tmp/.wine-<uid>/server-<device>-<inode of the prefix>.
dossier_serveur="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
cpu_wineserver() {
    local total=0
    for p in $(pgrep wineserver || true); do
        [ -r "/proc/$p/stat" ] || continue
        [ "$(basename "$(readlink "/proc/$p/cwd" 2>/dev/null)")" = "$dossier_serveur" ] || continue
        total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat")))
    done
    echo "$total"
}
"$VE_WINE" "$VE_BUILD/$VE_CONSTRUCTION/bin/BenchProtocole.exe"

# The console waiting 15 s for a peer that never answers, measured from outside; a run against a closed port gives
# the cost of starting and ending the program, which is not part of the wait.
console="$VE_BUILD/$VE_CONSTRUCTION/bin/InterrogeServeur.exe"
cpu_de() { # user+system seconds of one console run
    /usr/bin/time -f "%U %S %e" -o "$VE_BUILD/bench-time" "$VE_WINE" "$console" "$1" >/dev/null || true
    cat "$VE_BUILD/bench-time" | tail -1
}
read -r u0 s0 e0 < <(cpu_de 127.0.1.203)
"$VE_WINE" "$VE_BUILD/$VE_CONSTRUCTION/bin/BenchProtocole.exe" muet &
muet=$!
sleep 2
avant=$(cpu_wineserver)
read -r u1 s1 e1 < <(cpu_de 127.0.1.201)
apres=$(cpu_wineserver)
wait "$muet" || true
echo "console, start and end only (closed port): CPU $(echo "$u0 + $s0" | bc) s in $e0 s"
echo "console on a silent peer: CPU $(echo "$u1 + $s1" | bc) s in $e1 s;" \
     "the wait itself: $(echo "scale=2; 100 * ($u1 + $s1 - $u0 - $s0) / ($e1 - $e0)" | bc)% of one core (goal < 1%)"
echo "wineserver CPU meanwhile: $(( (apres - avant) * 1000 / $(getconf CLK_TCK) )) ms"
[ "$demarre" = 1 ] && bash tools/wine-stop.sh || true
