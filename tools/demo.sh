#!/usr/bin/env bash
# Builds the console, writes a demo server list and starts the console on it under Wine: one demo endpoint
# answering on 127.0.0.2, nothing listening on 127.0.0.3, a name that does not resolve, and this computer with
# the test service installed and running. Without a display it runs under Xvfb, saves a screenshot after a
# few seconds, closes the window as a user would (so the end line is written) and stops everything.
# With a display it waits until you close the window.
# It runs the shipped 32-bit program under 32-bit Wine wherever this machine runs 32-bit programs, the x86-64
# build under wine64 otherwise.
#   VE_BUILD   build folder (default build/), VE_DEMO_SECONDES   seconds before the screenshot (default 25),
#   VE_LARGEUR 32 or 64 to choose the width, VE_DEMO_ARGUMENTS   switches for the console (e.g. "/frise:1")
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash tools/setup.sh

export VE_BUILD="${VE_BUILD:-$racine/build}"
source tools/largeur-construction.sh
cmake -S . -B "$VE_BUILD/$VE_CONSTRUCTION" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VE_CHAINE" -DVE_BUILD_DIR="$VE_BUILD" >/dev/null
cmake --build "$VE_BUILD/$VE_CONSTRUCTION" --target VavovirudEzedivu DemoServeur Rezizaz FermeFenetre
bin="$VE_BUILD/$VE_CONSTRUCTION/bin"

# The demo's own Wine prefix, display and wineserver, so that it never disturbs a test run of the same build.
demo="$VE_BUILD/demo"
mkdir -p "$demo"
export VE_BUILD="$demo"
sans_ecran=0
[ -z "${DISPLAY:-}" ] && sans_ecran=1
bash "$racine/tools/wine-stop.sh" >/dev/null 2>&1 || true
VE_XVFB=$sans_ecran bash tools/wine-start.sh >"$demo/wine-start.env"
source "$demo/wine-start.env"
source tools/wine-env.sh
wine() { "$VE_WINE" "$@"; }
pids=()
service_installe=0
arrete() {
    set +e
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    if [ "$service_installe" = 1 ]; then
        wine sc stop Zarazururaz >/dev/null 2>&1
        sleep 1
        wine sc delete Zarazururaz >/dev/null 2>&1
        wine taskkill /f /im Rezizaz.exe >/dev/null 2>&1
    fi
    bash "$racine/tools/wine-stop.sh"
}
trap arrete EXIT

# This computer as Wine names it, and the address its name resolves to, where the test service will listen.
ordinateur="$(wine cmd /c 'echo %COMPUTERNAME%' 2>/dev/null | tr -d '\r\n')"
adresse="$(getent ahostsv4 "$ordinateur" 2>/dev/null | awk 'NR==1{print $1}')"
[ -n "$adresse" ] || adresse=127.0.0.1

cat > "$demo/Domaines.xml" <<XML
<?xml version="1.0" encoding="windows-1252"?>
<Servers>
  <Server Name="127.0.0.2" />
  <Server Name="127.0.0.3" />
  <Server Name="serveur-inconnu.invalid" />
  <Server Name="$ordinateur" />
</Servers>
XML

# The demo endpoint that answers, with a service date.
wine "$bin/DemoServeur.exe" 127.0.0.2 5010 "15/12/2026 09:30:00" >"$demo/DemoServeur.txt" 2>&1 &
pids+=($!)

# The test service, installed from the system folder as the console's local restart expects, listening on the
# address this computer's name resolves to.
systeme="$WINEPREFIX/drive_c/windows/system32"
cp "$bin/Rezizaz.exe" "$systeme/Rezizaz.exe"
if wine 'C:\windows\system32\Rezizaz.exe' /install /silent >/dev/null 2>&1; then
    service_installe=1
    wine reg add 'HKLM\SYSTEM\CurrentControlSet\Services\Zarazururaz\Parameters' /v Adresse /t REG_SZ \
        /d "$adresse" /f >/dev/null 2>&1
    wine sc start Zarazururaz >/dev/null 2>&1 || echo "Le service de test n'a pas démarré."
else
    echo "Le service de test n'a pas pu être installé."
fi

cp "$bin/VavovirudEzedivu.exe" "$demo/"
chemin="Z:$(echo "$demo/Domaines.xml" | tr / '\\')"
# shellcheck disable=SC2086 # the switches are words of their own
wine "$demo/VavovirudEzedivu.exe" ${VE_DEMO_ARGUMENTS:-} "$chemin" &
console=$!
pids+=($console)

if [ "$sans_ecran" = 1 ]; then
    sleep "${VE_DEMO_SECONDES:-25}"
    import -window root "$demo/ecran-plein.png"
    # The window sits at the top left of the virtual screen; the rest is black.
    convert "$demo/ecran-plein.png" -trim +repage "$demo/ecran.png" 2>/dev/null || cp "$demo/ecran-plein.png" "$demo/ecran.png"
    echo "Capture d'écran : $demo/ecran.png"
    wine "$bin/FermeFenetre.exe" 15 || echo "La fenêtre ne s'est pas fermée à temps."
else
    echo "Fermez la fenêtre « Surveille les services VESK » pour terminer."
fi
wait "$console" 2>/dev/null || true

journal="$HOME/VavovirudEzedivu.log"
if [ -f "$journal" ]; then
    echo "Fin du journal $journal :"
    tail -n 15 "$journal" | iconv -f WINDOWS-1252 -t UTF-8
fi
