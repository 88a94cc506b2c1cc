#!/usr/bin/env bash
# Ends the wineserver of the build folder's prefix and the Xvfb that wine-start.sh started.
source "$(dirname "$0")/wine-env.sh"
"$VE_WINESERVER" -k 2>/dev/null || true
if [ -f "$VE_BUILD/xvfb.pid" ]; then
    kill "$(cat "$VE_BUILD/xvfb.pid")" 2>/dev/null || true
    rm -f "$VE_BUILD/xvfb.pid"
fi
