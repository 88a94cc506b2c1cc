#!/usr/bin/env bash
# Starts Xvfb (when there is no display) and a persistent wineserver for the build folder's prefix of the width
# VE_LARGEUR (see wine-env.sh). Prints the variables to export (DISPLAY). Stop everything with wine-stop.sh.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
mkdir -p "$VE_BUILD"
if [ -z "${DISPLAY:-}" ] || [ "${VE_XVFB:-}" = 1 ]; then
    # Xvfb must be up before the first Wine process, or later windows never appear. Another run on this machine
    # may take the same free number at the same moment: a server that does not stay up means try the next one.
    DISPLAY=
    for n in $(seq 91 190); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        sleep 0.2
        if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
            echo "$pid" > "$VE_FICHIER_XVFB"
            export DISPLAY=":$n"
            break
        fi
    done
    [ -n "$DISPLAY" ] || { echo "Xvfb could not be started" >&2; exit 1; }
fi
echo "$DISPLAY" > "$VE_FICHIER_AFFICHAGE"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$VE_WINE" wineboot -i >/dev/null 2>&1 || true
    "$VE_WINESERVER" -w || true
fi
# Persistent, so that services and the Service Control Manager outlive each test program.
"$VE_WINESERVER" -p 2>/dev/null || true  # already running for this prefix: keep it
# Wine waits 10 s for a starting service by default; tests keep it short.
"$VE_WINE" reg add 'HKLM\System\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_SZ /d 5000 /f >/dev/null 2>&1 || true
echo "export DISPLAY=$DISPLAY"
