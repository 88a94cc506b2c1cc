#!/usr/bin/env bash
# Runs one Windows program under Wine in the build folder's environment of the width VE_LARGEUR (used by CTest).
source "$(dirname "$0")/wine-env.sh"
[ -z "${DISPLAY:-}" ] && [ -f "$VE_FICHIER_AFFICHAGE" ] && export DISPLAY="$(cat "$VE_FICHIER_AFFICHAGE")"
exec "$VE_WINE" "$@"
