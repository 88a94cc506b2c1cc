#!/usr/bin/env bash
# Starts Xvfb (when there is no display) and a persistent wineserver for the build folder's prefix.
# Prints the variables to export (DISPLAY). Stop everything with wine-stop.sh.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
mkdir -p "$VE_BUILD"
if [ -z "${DISPLAY:-}" ] || [ "${VE_XVFB:-}" = 1 ]; then
    # Xvfb must be up before the first Wine process, or later windows never appear.
    for n in $(seq 91 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
        echo $! > "$VE_BUILD/xvfb.pid"
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        export DISPLAY=":$n"
        break
    done
fi
echo "$DISPLAY" > "$VE_BUILD/display"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$VE_WINE" wineboot -i >/dev/null 2>&1 || true
    "$VE_WINESERVER" -w || true
fi
# Persistent, so that services and the Service Control Manager outlive each test program.
"$VE_WINESERVER" -p 2>/dev/null || true  # already running for this prefix: keep it
# Wine waits 10 s for a starting service by default; tests keep it short.
"$VE_WINE" reg add 'HKLM\System\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_SZ /d 5000 /f >/dev/null 2>&1 || true
echo "export DISPLAY=$DISPLAY"
