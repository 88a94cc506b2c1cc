#!/usr/bin/env bash
# The real program and the Windows event log: Wine's event log calls are stubs that print each report's type, event
# id and string on standard error with these debug channels. The program runs on one server that refuses
# connections until its first failure is reported, then is closed as a user would; its reports must be the start
# line, the first failure and the end line, with their ids and types, and its event source registered with the
# program as its message file.
# Usage: evenements-programme-wine.sh VavovirudEzedivu.exe FermeFenetre.exe
set -uo pipefail
programme="$1"
fermeture="$2"
outils="$(cd "$(dirname "$0")/../../tools" && pwd)"
source "$outils/wine-env.sh"
dossier="$(mktemp -d "$VE_BUILD/evenements.XXXXXX")"
personnel=("$HOME/VavovirudEzedivu.log" "$HOME/VavovirudEzedivu.dat" "$HOME/VavovirudEzedivu.csv")
nettoie() { rm -rf "$dossier"; rm -f "${personnel[@]}"; }
trap nettoie EXIT
rm -f "${personnel[@]}"
printf '<Servers>\r\n  <Server Name="127.0.5.80" />\r\n</Servers>\r\n' >"$dossier/Domaines.xml"
domaines="Z:${dossier//\//\\}\\Domaines.xml"

WINEDEBUG=fixme+advapi,+eventlog "$outils/wine-run.sh" "$programme" "$domaines" 2>"$dossier/erreurs.txt" >/dev/null &
pid=$!
for _ in $(seq 300); do
    grep -q 'ReportEventA (.*,0x000000c8,' "$dossier/erreurs.txt" 2>/dev/null && break
    sleep 0.1
done
"$outils/wine-run.sh" "$fermeture" 15 >/dev/null 2>&1
wait "$pid"
code=$?

vu="$(sed -nE 's/^[0-9a-f]+:fixme:advapi:ReportEventA \([^,]*,(0x[0-9a-f]{4}),0x0000,(0x[0-9a-f]{8}),.*/\1 \2/p;
              s/^[0-9a-f]+:(err|warn|trace):eventlog:ReportEventW (L".*)$/\1 \2/p' "$dossier/erreurs.txt")"
date='[0-9]{2}/[0-9]{2}/[0-9]{4}( [0-9]{2}:[0-9]{2}:[0-9]{2})?'
motif="^0x0004 0x00000064
trace L\"D\\\\00e9but de la surveillance : $date\"
0x0001 0x000000c8
err L\"127\\.0\\.5\\.80    \\[$date\\] Erreur n\\\\00b010061 : [^\"]+\"
0x0004 0x00000065
trace L\"Fin de la surveillance : $date\"\$"
echec=0
if [ "$code" -ne 0 ]; then
    echo "VavovirudEzedivu.exe: exit code $code"
    echec=1
fi
if ! printf '%s' "$vu" | tr '\n' '\r' | grep -qE "$(printf '%s' "$motif" | tr '\n' '\r')"; then
    echo "Reports seen on standard error differ from those expected:"
    printf '%s\n' "$vu"
    echec=1
fi
cle='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\VavovirudEzedivu'
if ! "$VE_WINE" reg query "$cle" /v EventMessageFile 2>/dev/null | grep -qi 'VavovirudEzedivu\.exe'; then
    echo "The event source is not registered with the program as its message file:"
    "$VE_WINE" reg query "$cle" 2>&1
    echec=1
fi
[ "$echec" -eq 0 ] || cat "$dossier/erreurs.txt" | grep -v '^$' | tail -40
exit "$echec"
