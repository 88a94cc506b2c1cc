#!/usr/bin/env bash
# Runs one Windows program under Wine in the build folder's environment (used by CTest).
source "$(dirname "$0")/wine-env.sh"
[ -z "${DISPLAY:-}" ] && [ -f "$VE_BUILD/display" ] && export DISPLAY="$(cat "$VE_BUILD/display")"
exec "$VE_WINE" "$@"
