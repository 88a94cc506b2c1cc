#!/usr/bin/env bash
# Runs the built tests (tools/test.sh builds them): native ones, then the Windows suite under Wine in every width
# this machine runs, the shipped 32-bit one first. Says which widths ran and why one did not.
set -uo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
export VE_BUILD="$racine/build"
echecs=()

echo "== Native tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
ctest --test-dir build/natif --output-on-failure -j2 || echecs+=("native")

pourquoi="$(bash tools/largeur-machine.sh -v 2>&1 >/dev/null)"
if [ "$(bash tools/largeur-machine.sh)" = 32 ]; then
    largeurs=(32 64)
else
    largeurs=(64)
    echo "== 32-bit suite NOT run: $pourquoi; only the x86-64 build runs, under wine64"
fi

suite() {
    local largeur="$1" dossier="$2"
    echo "== Windows tests, $largeur-bit build ($dossier) under $([ "$largeur" = 32 ] && echo '32-bit Wine' || echo wine64)"
    export VE_LARGEUR="$largeur"
    # A run stopped half-way may have left this width's wineserver behind.
    bash tools/wine-stop.sh >/dev/null 2>&1
    local env
    env="$(VE_XVFB=1 bash tools/wine-start.sh)" || return 1
    eval "$env"
    ctest --test-dir "$dossier" --output-on-failure -j2 --timeout 600
    local code=$?
    bash tools/wine-stop.sh
    unset DISPLAY
    return "$code"
}

faites=()
for largeur in "${largeurs[@]}"; do
    dossier=build/win
    [ "$largeur" = 32 ] && dossier=build/win32
    if suite "$largeur" "$dossier"; then
        faites+=("$largeur-bit: passed")
    else
        faites+=("$largeur-bit: FAILED")
        echecs+=("windows $largeur-bit")
    fi
done

echo "== Windows suites run: ${faites[*]}"
if [ ${#echecs[@]} -gt 0 ]; then
    echo "== Failed: ${echecs[*]}"
    exit 1
fi
echo "== All tests passed"
