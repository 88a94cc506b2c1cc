#!/usr/bin/env bash
# Runs SignaleEvenements.exe under Wine, whose event log calls are stubs that print each report's type, event id
# and string on standard error with these debug channels, and checks that every kind of line went out as
# expected: its type and id, then its text, in order; the source opened once and closed once.
set -uo pipefail
programme="$1"
sortie="$(WINEDEBUG=fixme+advapi,+eventlog "$(dirname "$0")/../../tools/wine-run.sh" "$programme" 2>&1 >/dev/null)"
code=$?
if [ "$code" -ne 0 ]; then
    echo "SignaleEvenements.exe: exit code $code"
    printf '%s\n' "$sortie"
    exit 1
fi
# "0124:fixme:advapi:ReportEventA (00000000CAFE4242,0x0001,0x0000,0x000000c8,...)" gives "0x0001 0x000000c8";
# "0124:err:eventlog:ReportEventW L"..."" gives "err L"..."" (Wine writes non-ASCII characters as \XXXX).
vu="$(printf '%s\n' "$sortie" |
    sed -nE 's/^[0-9a-f]+:fixme:advapi:ReportEventA \([^,]*,(0x[0-9a-f]{4}),0x0000,(0x[0-9a-f]{8}),.*/\1 \2/p;
             s/^[0-9a-f]+:(err|warn|trace):eventlog:ReportEventW (L".*)$/\1 \2/p')"
attendu='0x0004 0x00000064
trace L"D\00e9but de la surveillance : 05/03/2024 14:07:09"
0x0001 0x000000c8
err L"SRV-01    [05/03/2024 14:07:09] Erreur n\00b010061 : Connexion refus\00e9e"
0x0002 0x000000c9
warn L"SRV-01    [05/03/2024 14:09:19] Tente le red\00e9marrage du service"
0x0001 0x000000cb
err L"SRV-01    [05/03/2024 14:09:29] Erreur en red\00e9marrant le service 1053"
0x0004 0x000000ca
trace L"SRV-01    [05/03/2024 14:12:29] Service red\00e9marr\00e9"
0x0004 0x000000cc
trace L"SRV-01    [05/03/2024 14:12:39] Service Ok"
0x0004 0x00000065
trace L"Fin de la surveillance : 05/03/2024 18:00:00"'
echec=0
if [ "$vu" != "$attendu" ]; then
    echo "Reports seen on standard error differ from those expected:"
    diff <(printf '%s\n' "$attendu") <(printf '%s\n' "$vu")
    echec=1
fi
for appel in 'RegisterEventSourceA ((null),"VavovirudEzedivu")' 'DeregisterEventSource ('; do
    n="$(printf '%s\n' "$sortie" | grep -cF "advapi:$appel")"
    if [ "$n" -ne 1 ]; then
        echo "$appel: $n calls instead of 1"
        echec=1
    fi
done
[ "$echec" -eq 0 ] || printf '%s\n' "$sortie"
exit "$echec"
