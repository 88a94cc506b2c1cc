#include "service/InstallationService.h"

#include "common/Possede.h"
#include "common/Textes.h"
#include "env/Antislash.h"
#include "env/ServiceSurveillance.h"
#include "service/AttenteService.h"

namespace {
constexpr DWORD AccesService =
    SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP | READ_CONTROL;
constexpr char Description[] = "Garde en marche le service Zarazururaz sur chaque serveur du domaine : l'interroge "
                               "toutes les 10 secondes et le redémarre quand il ne répond plus.";

uint32_t Refuse(TBilanInstallation &bilan, TBilanInstallation::TEtape etape, uint32_t code)
{
    bilan.EtapeRefusee = etape;
    bilan.Code = code != 0 ? code : ERROR_INTERNAL_ERROR;
    return bilan.Code;
}

void Regle(TBilanInstallation &bilan, SC_HANDLE service, DWORD niveau, void *valeur, const char *nom)
{
    if (!::ChangeServiceConfig2A(service, niveau, valeur))
        bilan.ReglagesRefuses.push_back({nom, DerniereErreurOu(ERROR_INTERNAL_ERROR)});
}

void RegleTout(TBilanInstallation &bilan, SC_HANDLE service)
{
    std::string description = TexteAnsi(Description);
    SERVICE_DESCRIPTIONA texte{description.data()};
    Regle(bilan, service, SERVICE_CONFIG_DESCRIPTION, &texte, "description");
    SERVICE_DELAYED_AUTO_START_INFO differe{TRUE};
    Regle(bilan, service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &differe, "démarrage automatique différé");
    // First, second and later failures alike.
    SC_ACTION actions[3] = {{SC_ACTION_RESTART, DelaiRedemarrageMs},
                            {SC_ACTION_RESTART, DelaiRedemarrageMs},
                            {SC_ACTION_RESTART, DelaiRedemarrageMs}};
    SERVICE_FAILURE_ACTIONSA echecs{PeriodeRemiseAZeroS, nullptr, nullptr, 3, actions};
    Regle(bilan, service, SERVICE_CONFIG_FAILURE_ACTIONS, &echecs, "redémarrage après un échec");
    SERVICE_FAILURE_ACTIONS_FLAG drapeau{TRUE};
    Regle(bilan, service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &drapeau,
          "redémarrage aussi après un arrêt avec un code d'erreur");
    SERVICE_PRESHUTDOWN_INFO preArret{DelaiPreArretMs};
    Regle(bilan, service, SERVICE_CONFIG_PRESHUTDOWN_INFO, &preArret, "délai de pré-arrêt");
}

void Demarre(const TParametresInstallation &parametres, TBilanInstallation &bilan, SC_HANDLE service)
{
    SERVICE_STATUS_PROCESS statut{};
    DWORD requis = 0;
    if (bilan.ServiceExistait &&
        ::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&statut), sizeof statut,
                               &requis) &&
        statut.dwCurrentState != SERVICE_STOPPED) {
        bilan.ArreteAvantDemarrage = true;
        bilan.CodeArret = ArreteEtAttend(service, parametres.DelaiDemarrageMs, statut);
        if (bilan.CodeArret != 0) {
            bilan.EtatFinal = statut.dwCurrentState;
            return;
        }
    }
    if (!::StartServiceA(service, 0, nullptr)) {
        bilan.CodeDemarrage = DerniereErreurOu(ERROR_INTERNAL_ERROR);
        return;
    }
    bilan.CodeDemarrage = AttendFinTransition(service, parametres.DelaiDemarrageMs, statut);
    bilan.EtatFinal = statut.dwCurrentState;
    if (bilan.CodeDemarrage == 0 && statut.dwCurrentState == SERVICE_STOPPED)
        bilan.CodeSortie = CodeSortieService(statut);
}
} // namespace

uint32_t InstalleServiceSurveillance(const TParametresInstallation &parametres, TBilanInstallation &bilan) noexcept
{
    bilan = {};
    using TEtape = TBilanInstallation::TEtape;
    try {
        const TFonctionsSecurite &securite =
            parametres.Securite != nullptr ? *parametres.Securite : FonctionsSecuriteSysteme();
        const TFonctionsComptes &comptes =
            parametres.Comptes != nullptr ? *parametres.Comptes : FonctionsComptesSysteme();

        bilan.RefusLigne =
            ConstruitCheminBinaire(parametres.Executable, parametres.Arguments, bilan.CheminBinaire, &bilan.Fautif);
        if (bilan.RefusLigne != TRefusLigneCommande::Aucun)
            return Refuse(bilan, TEtape::LigneCommande, ERROR_INVALID_PARAMETER);
        uint32_t erreur =
            VerifieExecutable(parametres.Executable, parametres.Compte.Sid, securite, bilan.RefusExecutable);
        if (erreur != 0)
            return Refuse(bilan, TEtape::Executable, erreur);

        THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
        if (!gestionnaire)
            return Refuse(bilan, TEtape::Gestionnaire, DerniereErreurOu(ERROR_INTERNAL_ERROR));
        // Before the service exists, so that it never starts on a folder others may write.
        erreur = PrepareDossierService(parametres.Dossier, parametres.Compte.Sid, securite, bilan.Dossier);
        if (erreur != 0)
            return Refuse(bilan, TEtape::Dossier, erreur);
        // Before the service exists too: a service started without it would check every row.
        erreur = CopieSelection(parametres.SelectionAdministrateur,
                                AjouteAntislash(parametres.Dossier) + NomFichierSelectionService,
                                SddlDossierService(parametres.Compte.Sid, false), bilan.Selection);
        if (erreur != 0)
            return Refuse(bilan, TEtape::Selection, erreur);

        const std::string affiche = NomAfficheServiceSurveillance;
        const char *compte = parametres.Compte.Nom.c_str();
        // Only an ordinary account has one; "" clears one an earlier account left.
        const char *motDePasse = parametres.Compte.DemandeMotDePasse() && parametres.MotDePasse != nullptr
                                     ? parametres.MotDePasse->Texte()
                                     : "";
        THandleService service(::CreateServiceA(gestionnaire.get(), parametres.NomService.c_str(), affiche.c_str(),
                                                AccesService, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                                SERVICE_ERROR_NORMAL, bilan.CheminBinaire.c_str(), nullptr, nullptr,
                                                nullptr, compte, motDePasse));
        erreur = ::GetLastError();
        if (!service) {
            if (erreur != ERROR_SERVICE_EXISTS)
                return Refuse(bilan, TEtape::Service, erreur);
            bilan.ServiceExistait = true;
            service.reset(::OpenServiceA(gestionnaire.get(), parametres.NomService.c_str(), AccesService));
            if (!service)
                return Refuse(bilan, TEtape::Service, DerniereErreurOu(ERROR_INTERNAL_ERROR));
            if (!::ChangeServiceConfigA(service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                        SERVICE_ERROR_NORMAL, bilan.CheminBinaire.c_str(), nullptr, nullptr, "", compte,
                                        motDePasse, affiche.c_str()))
                return Refuse(bilan, TEtape::Service, DerniereErreurOu(ERROR_INTERNAL_ERROR));
        }
        RegleTout(bilan, service.get());
        bilan.CodeDroit = AssureDroitOuvertureService(parametres.Compte, comptes, bilan.DroitAccorde);

        Demarre(parametres, bilan, service.get());
        return 0;
    } catch (...) {
        return Refuse(bilan, TEtape::Service, ERROR_NOT_ENOUGH_MEMORY);
    }
}
