#!/usr/bin/env bash
# Runs a test program in a Wine prefix of its own, with its own HOME and its own persistent wineserver: the test
# installs the watch's service under its real name, which the suite's shared prefix must never hold (its consoles
# would see it and stop watching). The prefix is made once and kept; the wineserver always ends with the run.
# Usage: service-bout-en-bout-wine.sh programme.exe [arguments]
set -uo pipefail
outils="$(cd "$(dirname "$0")/../../tools" && pwd)"
source "$outils/wine-env.sh"
export WINEPREFIX="$VE_BUILD/wineprefix-service$VE_LARGEUR"
export HOME="$VE_BUILD/home-service$VE_LARGEUR"
mkdir -p "$HOME"
# The display of the run (Xvfb is up before the prefix's first Wine process: the service's window needs it).
[ -z "${DISPLAY:-}" ] && [ -f "$VE_FICHIER_AFFICHAGE" ] && export DISPLAY="$(cat "$VE_FICHIER_AFFICHAGE")"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: start Xvfb first (tools/wine-start.sh)" >&2; exit 1; }

# One run at a time in this prefix.
exec 9>"$WINEPREFIX.verrou"
flock -w 600 9 || { echo "the prefix $WINEPREFIX stays held by another run" >&2; exit 1; }
fin() { "$VE_WINESERVER" -k 2>/dev/null 9>&- || true; }
trap fin EXIT
trap 'exit 143' TERM INT HUP
# A run stopped half-way may have left its server behind.
fin
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$VE_WINE" wineboot -i 9>&- >/dev/null 2>&1 || true
    "$VE_WINESERVER" -w 9>&- || true
fi
# Persistent, so that the Service Control Manager and the service outlive each program of the test. No Wine
# process keeps the lock: a server left behind by a run that was killed would hold it for the next.
"$VE_WINESERVER" -p 9>&- || { echo "wineserver -p failed" >&2; exit 1; }
"$VE_WINE" reg add 9>&- 'HKLM\System\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_SZ /d 5000 /f \
    >/dev/null 2>&1 || true
"$VE_WINE" "$@" 9>&-
