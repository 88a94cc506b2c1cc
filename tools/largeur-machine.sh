#!/usr/bin/env bash
# Prints 32 when this machine runs 32-bit Linux programs itself (so 32-bit Wine can run the shipped program), 64
# otherwise. A probe, not a guess: machines with the same kernel answer differently. The probe is a 96-byte i386
# program that only exits with 42; it lives in the build folder, which runs programs anyway (/tmp may be mounted
# noexec). A machine that runs i386 programs only through an emulator registered in binfmt_misc (qemu-user) answers
# 64 too: there 32-bit Wine is far too slow, and every test would run out of time. That is found out twice: an
# enabled binfmt_misc entry that takes i386 programs, and a second probe that waits, whose running image
# (/proc/<pid>/exe) must be the probe itself, not an emulator.
#   -v   also prints, on standard error, why 64 was answered, as a phrase for the test log.
# Test seams: VE_BINFMT_MISC (the binfmt_misc folder, default /proc/sys/fs/binfmt_misc) and VE_SONDE_LANCEUR (a
# command the probes are run through, as an emulator would run them).
set -u
racine="$(cd "$(dirname "$0")/.." && pwd)"
dossier="${VE_BUILD:-$racine/build}"
binfmt="${VE_BINFMT_MISC:-/proc/sys/fs/binfmt_misc}"
lanceur="${VE_SONDE_LANCEUR:-}"
mkdir -p "$dossier"

repond64() {
    [ "${bavard:-}" = 1 ] && echo "$1" >&2
    echo 64
    exit 0
}
bavard=0
[ "${1:-}" = -v ] && bavard=1

# The i386 ELF header our probes start with (class 32, little-endian, version 1, executable, machine 3), as hex.
entete_i386=7f454c4601010100000000000000000002000300

# An enabled binfmt_misc entry whose magic and mask take that header: every i386 program runs through it.
if [ -d "$binfmt" ] && [ "$(head -n 1 "$binfmt/status" 2>/dev/null || echo enabled)" = enabled ]; then
    for entree in "$binfmt"/*; do
        nom="$(basename "$entree")"
        { [ "$nom" = status ] || [ "$nom" = register ] || [ ! -f "$entree" ]; } && continue
        [ "$(head -n 1 "$entree" 2>/dev/null)" = enabled ] || continue
        magie="$(sed -n 's/^magic //p' "$entree")"
        masque="$(sed -n 's/^mask //p' "$entree")"
        decalage="$(sed -n 's/^offset //p' "$entree")"
        [ -n "$magie" ] && [ "${decalage:-0}" = 0 ] || continue
        [ -n "$masque" ] || masque="$(printf 'f%.0s' $(seq 1 ${#magie}))"
        correspond=1
        for ((i = 0; i < ${#magie}; i += 2)); do
            octet="0x${entete_i386:i:2}"
            [ $i -lt ${#entete_i386} ] || { correspond=0; break; }
            if [ $((octet & 0x${masque:i:2})) -ne $((0x${magie:i:2} & 0x${masque:i:2})) ]; then
                correspond=0
                break
            fi
        done
        if [ "$correspond" = 1 ]; then
            interprete="$(sed -n 's/^interpreter //p' "$entree")"
            repond64 "this machine runs 32-bit programs only through the emulator ${interprete:-?} registered in binfmt_misc ($nom), far too slow for 32-bit Wine"
        fi
    done
fi

sonde="$(mktemp "$dossier/sonde-i386.XXXXXX")"
attente="$(mktemp "$dossier/sonde-i386-attente.XXXXXX")"
trap 'rm -f "$sonde" "$attente"' EXIT
# mov eax, 1; mov ebx, 42; int 0x80
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'\
'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'\
'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00'\
'\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' >"$sonde"
# The same that first waits for a signal: mov eax, 29 (pause); int 0x80; then exits with 42.
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'\
'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'\
'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x67\x00\x00\x00\x67\x00\x00\x00'\
'\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x1d\x00\x00\x00\xcd\x80'\
'\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' >"$attente"
chmod +x "$sonde" "$attente"

erreur="$($lanceur "$sonde" 2>&1)"
code=$?
[ "$code" = 42 ] || repond64 "this machine does not run 32-bit programs (the 32-bit probe exited with $code${erreur:+ ($erreur)}), so 32-bit Wine cannot"

# What really runs the probe: the probe itself, or a program that emulates it. Until the shell has started it, the
# process is the shell: its image is looked at until it is the probe, for two seconds at most.
$lanceur "$attente" &
pid=$!
attendu="$(readlink -f "$attente")"
image=""
for _ in $(seq 1 100); do
    image="$(readlink "/proc/$pid/exe" 2>/dev/null)"
    [ "$image" = "$attendu" ] && break
    sleep 0.02
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ -n "$image" ] && [ "$image" != "$attendu" ]; then
    repond64 "this machine runs 32-bit programs only through an emulator ($image runs the probe), far too slow for 32-bit Wine"
fi
echo 32
