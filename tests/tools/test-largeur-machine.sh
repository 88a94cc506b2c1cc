#!/usr/bin/env bash
# tools/largeur-machine.sh must not take an emulator for a machine that runs 32-bit programs: an i386 entry of
# binfmt_misc, or a probe whose running image is another program, answers 64 and says why; an entry for another
# machine changes nothing.
set -u
racine="$(cd "$(dirname "$0")/../.." && pwd)"
sonde="$racine/tools/largeur-machine.sh"
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
export VE_BUILD="$travail"
echecs=0
verifie() { # description, expected answer, expected words in the reason (may be empty), environment...
    local quoi="$1" attendu="$2" mots="$3"
    shift 3
    local reponse raison
    reponse="$(env "$@" bash "$sonde")"
    raison="$(env "$@" bash "$sonde" -v 2>&1 >/dev/null)"
    if [ "$reponse" != "$attendu" ] || { [ -n "$mots" ] && [[ "$raison" != *"$mots"* ]]; }; then
        echo "ECHEC $quoi : $reponse (attendu $attendu), raison : $raison"
        echecs=$((echecs + 1))
    else
        echo "ok    $quoi : $reponse${raison:+ ($raison)}"
    fi
}
entree() { # folder, name, magic, mask
    printf 'enabled\ninterpreter /usr/libexec/qemu-binfmt/%s\nflags: F\noffset 0\nmagic %s\nmask %s\n' "$2" "$3" "$4" \
        >"$1/$2"
}

machine="$(VE_BINFMT_MISC="$travail/aucun" bash "$sonde")"
echo "cette machine, sans emulateur : $machine"

mkdir "$travail/i386" "$travail/arm" "$travail/i386-inactif"
for d in i386 arm i386-inactif; do echo enabled >"$travail/$d/status"; done
entree "$travail/i386" qemu-i386 7f454c4601010100000000000000000002000300 fffffffffffefe00fffffffffffffffffeffffff
entree "$travail/arm" qemu-arm 7f454c4601010100000000000000000002002800 ffffffffffffff00fffffffffffffffffeffffff
entree "$travail/i386-inactif" qemu-i386 7f454c4601010100000000000000000002000300 fffffffffffefe00fffffffffffffffffeffffff
sed -i '1s/enabled/disabled/' "$travail/i386-inactif/qemu-i386"

verifie "entree binfmt_misc i386" 64 "emulator /usr/libexec/qemu-binfmt/qemu-i386 registered in binfmt_misc" \
    VE_BINFMT_MISC="$travail/i386"
verifie "entree binfmt_misc d'une autre machine" "$machine" "" VE_BINFMT_MISC="$travail/arm"
verifie "entree binfmt_misc i386 desactivee" "$machine" "" VE_BINFMT_MISC="$travail/i386-inactif"

# An emulator that runs the probes for the machine: the first one's exit code is right, the running image is not.
cat >"$travail/emulateur.sh" <<'FIN'
#!/usr/bin/env bash
[ "$(stat -c%s "$1")" -gt 96 ] && exec sleep 30
exit 42
FIN
chmod +x "$travail/emulateur.sh"
verifie "sonde executee par un emulateur" 64 "only through an emulator" VE_BINFMT_MISC="$travail/aucun" \
    VE_SONDE_LANCEUR="$travail/emulateur.sh"

[ "$echecs" = 0 ]
