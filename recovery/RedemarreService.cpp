#include "recovery/RedemarreService.h"

#include "common/CodesResultat.h"
#include "common/Ticks.h"
#include "env/FichierPartage.h"
#include "recovery/LanceProgramme.h"
#include "recovery/OperationsService.h"
#include "recovery/Processus.h"

#include <windows.h>

#include <new>

namespace {
// The folder of a path, without its trailing backslash.
std::string DossierDe(const std::string &chemin)
{
    const size_t separateur = chemin.find_last_of('\\');
    return separateur == std::string::npos ? std::string() : chemin.substr(0, separateur);
}
} // namespace

std::string LigneInstallateur(const std::string &cheminExe)
{
    return "\"" + cheminExe + "\"" + Redemarrage::ArgumentsInstallation;
}

uint32_t RedemarreServiceLocal(const std::string &cheminExe, const char *nomExe, const char *nomService) noexcept
{
    using namespace Redemarrage;
    if (cheminExe.empty() || !FichierOrdinaireExiste(cheminExe))
        return Code::FichierNonTrouve;

    (void)ArreteService(nomService, false, nullptr);

    int32_t etat = 0;
    uint32_t debut = ::GetTickCount();
    for (;;) {
        const uint32_t resultat = InterrogeService(nomService, nullptr, etat);
        if (resultat == Code::ServiceInexistant || resultat == Code::ServiceInactif)
            break;
        if (EcartTicks(debut, ::GetTickCount()) > AttenteArretLocalMs)
            break;
        ::Sleep(PauseMs);
    }

    (void)AttendFinProcess(nomExe, AttenteProcessusMs);

    if (InterrogeService(nomService, nullptr, etat) == Code::ServiceInexistant) {
        try {
            // The installer runs in the folder that holds it: the system directory.
            (void)LanceProgramme(LigneInstallateur(cheminExe), DossierDe(cheminExe), SW_HIDE, AttenteInstallateurMs);
        } catch (...) {
            // Without the installer the starts below fail with 1060, which is then the result.
        }
    }

    uint32_t resultat = 0;
    debut = ::GetTickCount();
    for (;;) {
        resultat = DemarreService(nomService, nullptr);
        if (resultat == 0)
            break;
        if (EcartTicks(debut, ::GetTickCount()) > ReprisesDemarrageMs)
            break;
        ::Sleep(PauseMs);
    }
    return resultat;
}

uint32_t RedemarreServiceDistant(const char *nomService, uint32_t delaiMs, const char *nomMachine) noexcept
{
    using namespace Redemarrage;
    (void)ArreteService(nomService, false, nomMachine);

    int32_t etat = 0;
    uint32_t resultat = 0;
    if (delaiMs != 0) {
        const uint32_t debut = ::GetTickCount();
        for (;;) {
            ::Sleep(PauseMs);
            resultat = InterrogeService(nomService, nomMachine, etat);
            if (etat == SERVICE_STOPPED || resultat == Code::ServiceInactif)
                resultat = 0;
            if (resultat == 0)
                break;
            if (EcartTicks(debut, ::GetTickCount()) > delaiMs)
                break;
        }
    }

    ::Sleep(PauseAvantDemarrageMs);

    const uint32_t demarrage = DemarreService(nomService, nomMachine);
    if (delaiMs == 0)
        return demarrage;

    const uint32_t debut = ::GetTickCount();
    for (;;) {
        ::Sleep(PauseMs);
        resultat = InterrogeService(nomService, nomMachine, etat);
        if (etat == SERVICE_RUNNING)
            break;
        if (EcartTicks(debut, ::GetTickCount()) > delaiMs)
            break;
    }
    return etat == SERVICE_RUNNING ? 0 : resultat;
}
