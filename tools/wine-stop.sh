#!/usr/bin/env bash
# Ends the wineserver of the build folder's prefix of the width VE_LARGEUR and the Xvfb that wine-start.sh started.
source "$(dirname "$0")/wine-env.sh"
"$VE_WINESERVER" -k 2>/dev/null || true
if [ -f "$VE_FICHIER_XVFB" ]; then
    kill "$(cat "$VE_FICHIER_XVFB")" 2>/dev/null || true
    rm -f "$VE_FICHIER_XVFB"
fi
