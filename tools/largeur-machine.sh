#!/usr/bin/env bash
# Prints 32 when this machine runs 32-bit Linux programs (so 32-bit Wine can run the shipped program), 64 otherwise.
# A probe, not a guess: machines with the same kernel answer differently. The probe is a 96-byte i386 program
# that only exits with 42; it lives in the build folder, which runs programs anyway (/tmp may be mounted noexec).
#   -v   also prints, on standard error, why 64 was answered.
set -u
racine="$(cd "$(dirname "$0")/.." && pwd)"
dossier="${VE_BUILD:-$racine/build}"
mkdir -p "$dossier"
sonde="$(mktemp "$dossier/sonde-i386.XXXXXX")"
trap 'rm -f "$sonde"' EXIT
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'\
'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'\
'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00'\
'\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' >"$sonde"
chmod +x "$sonde"
erreur="$("$sonde" 2>&1)"
code=$?
if [ "$code" = 42 ]; then
    echo 32
else
    [ "${1:-}" = -v ] && echo "the 32-bit probe exited with $code${erreur:+ ($erreur)}" >&2
    echo 64
fi
