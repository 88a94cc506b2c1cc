#!/usr/bin/env bash
# Figures of the console under Wine, printed (benchmarks, not tests): start-up with 2000 servers against an
# empty list and its memory, one watch cycle over 500 answering servers against plain blocking exchanges with the
# CPU time between cycles, the memory with 2000 monitored rows, and the cycle that asks several servers at once
# (/simultanes:N), ten thousand servers at once, the close of 10 000 open episodes, 1024 slow names
# 10 000 refusing servers with and without /panne-generale, a maintenance file of 10 000 entries, and 10 000 rows
# with and without the timeline strips (/frise), peers that flood the console, a name service outage at 10 000 names,
# and the strips' memory after a 24-hour outage of 10 000 rows.
# VE_BENCH_MODES chooses among: demarrage cycle memoire simultanes dixmille fermeture resolution panne maintenance
# frise flot pannenoms frisememoire. The shipped 32-bit program wherever this machine runs 32-bit programs (VE_LARGEUR=64 measures
# the x86-64 build).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
export VE_BUILD="${VE_BUILD:-$racine/build}"
source tools/largeur-construction.sh
cmake -S . -B "$VE_BUILD/$VE_CONSTRUCTION" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VE_CHAINE" -DVE_BUILD_DIR="$VE_BUILD" >/dev/null
cmake --build "$VE_BUILD/$VE_CONSTRUCTION" --target BenchConsole VavovirudEzedivu MaintenanceServeur >/dev/null
# Its own prefix, display and wineserver, beside the tests' ones.
export VE_BUILD="$VE_BUILD/bench"
mkdir -p "$VE_BUILD"
bash tools/wine-stop.sh >/dev/null 2>&1 || true
VE_XVFB=1 bash tools/wine-start.sh >"$VE_BUILD/wine-start.env"
source "$VE_BUILD/wine-start.env"
trap 'bash "$racine/tools/wine-stop.sh"' EXIT
source tools/wine-env.sh
bench="$(dirname "$VE_BUILD")/$VE_CONSTRUCTION/bin/BenchConsole.exe"
for mode in ${VE_BENCH_MODES:-demarrage cycle memoire simultanes dixmille fermeture resolution panne maintenance frise flot pannenoms frisememoire}; do
    echo "== $mode"
    if [ "$mode" = dixmille ] || [ "$mode" = pannenoms ] || [ "$mode" = flot ]; then
        # Thousands of endpoints served natively: from Wine each socket would also take a descriptor of the
        # wineserver's, which the console's own ten thousand connections already need.
        coproc POINTS { exec python3 "$racine/tools/points-bench.py" 127.0.10:1:100:repond 127.0.11:1:20:muet \
                                     127.0.13:1:1:flot 127.0.13:2:2:bavard; }
        read -r pret <&"${POINTS[0]}"
        [ "$pret" = pret ] || { echo "points-bench.py n'a pas demarre"; exit 1; }
        "$VE_WINE" "$bench" "$mode"
        eval "exec ${POINTS[1]}>&-"
        wait "$POINTS_PID" 2>/dev/null || true
    else
        "$VE_WINE" "$bench" "$mode"
    fi
done
