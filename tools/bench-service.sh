#!/usr/bin/env bash
# Figures of the watch run as a Windows service under Wine, printed (benchmarks, not tests): the first cycle from
# StartService over 1000 and 10 000 refusing servers against the console's own first cycle on the same list, the
# service's memory at 10 000 rows, and its stop with 1000 silent servers at /simultanes:1 and 1024; and, asked by
# name, the consoles of the service: a console's attach to 10 000 rows (attache), a journaled line's way from the
# watch to a console's pane over a 10 000-server outage (journal), the cycle's period with 8 consoles (periode).
# VE_BENCH_MODES chooses among: premier arret attache journal periode (default: premier arret). VE_BENCH_NOMBRES (default "1000 10000") and VE_BENCH_REPETITIONS
# (default 3, once at 10 000 rows) size the first one. The shipped 32-bit program wherever this machine runs 32-bit
# programs (VE_LARGEUR=64 measures the x86-64 build). Only loopback addresses are used.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
export VE_BUILD="${VE_BUILD:-$racine/build}"
source tools/largeur-construction.sh
cmake -S . -B "$VE_BUILD/$VE_CONSTRUCTION" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VE_CHAINE" -DVE_BUILD_DIR="$VE_BUILD" >/dev/null
cmake --build "$VE_BUILD/$VE_CONSTRUCTION" --target BenchService VavovirudEzedivu >/dev/null
bench="$VE_BUILD/$VE_CONSTRUCTION/bin/BenchService.exe"
# A prefix, HOME, display and persistent wineserver of its own: the service is installed under its real name, which
# the tests' and the console benches' prefixes must never hold (their consoles would see it and stop watching).
export VE_BUILD="$VE_BUILD/bench-service"
mkdir -p "$VE_BUILD"
source tools/wine-env.sh
exec 9>"$WINEPREFIX.verrou"
flock -w 600 9 || { echo "the prefix $WINEPREFIX stays held by another run" >&2; exit 1; }
bash tools/wine-stop.sh >/dev/null 2>&1 9>&- || true
# Xvfb before services.exe: the service's window needs a display. No Wine process keeps the lock: a server left
# behind by a run that was killed would hold it for the next.
VE_XVFB=1 bash tools/wine-start.sh >"$VE_BUILD/wine-start.env" 9>&-
source "$VE_BUILD/wine-start.env"
points_pid=
fin() {
    # Never a service left behind, whatever happened.
    "$VE_WINE" "$bench" retirer 9>&- || echo "the service could not be removed from $WINEPREFIX" >&2
    if [ -n "$points_pid" ]; then
        eval "exec ${POINTS[1]}>&-"
        wait "$points_pid" 2>/dev/null || true
    fi
    bash "$racine/tools/wine-stop.sh"
}
trap fin EXIT
trap 'exit 143' TERM INT HUP
modes="${VE_BENCH_MODES:-premier arret}"
# The servers served natively: from Wine each socket would also take a descriptor of the wineserver's.
points=()
case " $modes " in
*" arret "*)
    # 1000 silent servers.
    points+=(127.0.21:1:250:muet 127.0.22:1:250:muet 127.0.23:1:250:muet 127.0.24:1:250:muet)
    ;;
esac
case " $modes " in
*" journal "*)
    # 10 000 answering servers, all closed at once when the bench drops the outage file.
    for k in $(seq 0 39); do points+=("127.28.$k:1:250:repond"); done
    panne="$VE_BUILD/panne-journal"
    rm -f "$panne"
    export VE_POINTS_PANNE="$panne"
    export VE_BENCH_PANNE="Z:${panne//\//\\}"
    ;;
esac
if [ ${#points[@]} -gt 0 ]; then
    coproc POINTS { ulimit -n "$(ulimit -Hn)"; exec python3 "$racine/tools/points-bench.py" "${points[@]}"; }
    points_pid=$POINTS_PID
    read -r pret <&"${POINTS[0]}"
    [ "$pret" = pret ] || { echo "points-bench.py n'a pas demarre"; exit 1; }
fi
for mode in $modes; do
    echo "== $mode"
    "$VE_WINE" "$bench" "$mode" 9>&-
done
