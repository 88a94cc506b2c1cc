// Installs, removes and shows the watch's Windows service: VavovirudEzedivu.exe of this tool's folder, started by
// the Service Control Manager with /service, the watch's switches and the server list.
// Usage: ServiceSurveillance installer [/compte:DOMAINE\nom] [switches] <Domaines.xml> | desinstaller | etat.
// Exit code: 0 done, 1 bad arguments (the usage printed), 2 refused (the system's reason printed).
#include "common/SortieConsole.h"
#include "common/Textes.h"
#include "env/Antislash.h"
#include "env/RecherchesSysteme.h"
#include "env/ServiceSurveillance.h"
#include "service/ArgumentsServiceSurveillance.h"
#include "service/CheminReseau.h"
#include "service/DesinstallationService.h"
#include "service/InstallationService.h"
#include "service/LigneCommandeService.h"
#include "service/TextesServiceSurveillance.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {
constexpr int Fait = 0;
constexpr int ArgumentsInvalides = 1;
constexpr int Refuse = 2;
constexpr uint32_t DelaiArretMs = 30000;
constexpr char NomProgrammeService[] = "VavovirudEzedivu.exe";

// One line: UTF-8 French text around ANSI pieces (paths, names, the system's texts), which are given as they are.
void Ligne(const std::string &ansi)
{
    EcritSortie(ansi + "\r\n");
}

std::string A(std::string_view utf8)
{
    return TexteAnsi(utf8);
}

// The system's reason and its code, ANSI.
std::string Raison(uint32_t code)
{
    std::string texte = TexteErreurSysteme(code);
    if (texte.empty())
        texte = "Erreur " + std::to_string(code);
    return texte + " (code " + std::to_string(code) + ")";
}

int Usage(const std::string &raisonUtf8)
{
    if (!raisonUtf8.empty())
        Ligne(A(raisonUtf8));
    EcritSortie(A(TexteUsage()));
    return ArgumentsInvalides;
}

std::string SelectionAdministrateur()
{
    std::string personnel;
    if (!LitChaineRegistre(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                           "Personal", personnel) ||
        personnel.empty())
        return {};
    return AjouteAntislash(personnel) + NomFichierSelectionService;
}

int Etat()
{
    TEtatServiceSurveillance etat;
    const uint32_t erreur = LitEtatServiceSurveillance(etat, NomServiceSurveillance);
    if (erreur != 0) {
        Ligne(A("Gestionnaire de services injoignable : ") + Raison(erreur));
        return Refuse;
    }
    const std::string dossier = DossierServiceSurveillance();
    if (!etat.Installe) {
        Ligne(A("Le service ") + NomServiceSurveillance + A(" n'est pas installé"));
        return Fait;
    }
    Ligne(A("Service ") + NomServiceSurveillance + A(" : installé"));
    Ligne(A("État : ") + A(TexteEtatService(etat.Etat)));
    Ligne(A("Démarrage : ") + A(TexteTypeDemarrage(etat.TypeDemarrage, etat.Differe)));
    Ligne(A("Compte : ") + etat.Compte);
    Ligne(A("Ligne de commande : ") + etat.CheminBinaire);
    const std::vector<std::string> arguments = DecoupeLigneCommande(etat.CheminBinaire);
    std::string commutateurs;
    std::string liste;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (i == 1 && argument == "/service")
            continue;
        if (!argument.empty() && argument[0] == '/' && argument.rfind("//", 0) != 0)
            commutateurs += (commutateurs.empty() ? "" : " ") + argument;
        else
            liste = argument;
    }
    if (!arguments.empty())
        Ligne(A("Programme : ") + arguments.front());
    Ligne(A("Commutateurs : ") + (commutateurs.empty() ? A("aucun") : commutateurs));
    Ligne(A("Liste des serveurs : ") + liste);
    Ligne(A("Dossier : ") + dossier);
    return Fait;
}

int Desinstaller()
{
    TBilanDesinstallation bilan;
    const uint32_t erreur = DesinstalleServiceSurveillance(NomServiceSurveillance, DelaiArretMs, bilan);
    if (erreur == ERROR_SERVICE_DOES_NOT_EXIST) {
        Ligne(A("Le service ") + NomServiceSurveillance + A(" n'est pas installé : ") + Raison(erreur));
        return Refuse;
    }
    if (erreur != 0) {
        Ligne(A("Service non supprimé : ") + Raison(erreur));
        return Refuse;
    }
    if (bilan.EtaitEnMarche && bilan.CodeArret == 0)
        Ligne(A("Service arrêté"));
    else if (bilan.EtaitEnMarche)
        Ligne(A("Le service ne s'est pas arrêté à temps (") + Raison(bilan.CodeArret) +
              A(") : il disparaîtra à son arrêt"));
    Ligne(A("Service ") + NomServiceSurveillance + A(" supprimé"));
    Ligne(A("Son dossier est gardé, avec son journal, sa sélection et son historique : ") +
          DossierServiceSurveillance());
    return Fait;
}

// The path as the service will see it: absolute, and never on a drive letter mapped in this session.
bool CheminPourLeService(const std::string &chemin, const char *quoi, std::string &absolu, int &code)
{
    const uint32_t erreur = CheminAbsolu(chemin, absolu);
    if (erreur != 0) {
        Ligne(A(quoi) + " " + chemin + A(" : ") + Raison(erreur));
        code = ArgumentsInvalides;
        return false;
    }
    if (LecteurReseau(absolu)) {
        Ligne(A(quoi) + " " + chemin +
              A(" : ce lecteur réseau n'existe que dans votre session, le service ne le voit pas ; donnez le "
                "chemin UNC (\\\\serveur\\partage\\...)"));
        code = ArgumentsInvalides;
        return false;
    }
    return true;
}

int RefusInstallation(const TBilanInstallation &bilan, const std::string &dossier)
{
    using TEtape = TBilanInstallation::TEtape;
    switch (bilan.EtapeRefusee) {
    case TEtape::LigneCommande: {
        const char *pourquoi = bilan.RefusLigne == TRefusLigneCommande::Pourcent
                                   ? "le gestionnaire de services y remplacerait %NOM% par la valeur d'une variable"
                                   : "un caractère de contrôle ou un guillemet ne se relirait pas tel quel";
        Ligne(bilan.Fautif + A(" ne peut pas figurer dans la ligne de commande du service : ") + A(pourquoi));
        return ArgumentsInvalides;
    }
    case TEtape::Executable: {
        const TRefusExecutable &refus = bilan.RefusExecutable;
        if (refus.Genre == TRefusExecutable::TGenre::Reseau)
            Ligne(refus.Objet + A(" est sur un autre ordinateur : copiez les programmes sur un disque de cet "
                                  "ordinateur, dans un dossier que seuls les administrateurs peuvent modifier"));
        else if (refus.Genre == TRefusExecutable::TGenre::Illisible)
            Ligne(A("Sécurité de ") + refus.Objet + A(" illisible : ") + Raison(refus.Code));
        else
            Ligne(A(TexteFauteAcces(refus.Jugement, TexteUtf8(refus.Objet))) +
                  A(" : qui peut remplacer le programme exécute son code sous le compte du service ; réservez "
                    "l'écriture du dossier et du programme à SYSTEM et aux Administrateurs"));
        return Refuse;
    }
    case TEtape::Gestionnaire:
        Ligne(A("Gestionnaire de services inaccessible (lancez l'outil en administrateur) : ") + Raison(bilan.Code));
        return Refuse;
    case TEtape::Dossier:
        if (bilan.Dossier.Lien)
            Ligne(bilan.Dossier.Objet + A(" mène hors du dossier du service (un lien, ou un fichier qui porte "
                                          "d'autres noms) : retirez-le puis relancez l'installation"));
        else
            Ligne(A("Dossier du service non préparé (") + bilan.Dossier.Objet + A(") : ") + Raison(bilan.Code));
        return Refuse;
    case TEtape::Selection:
        Ligne(A("Sélection non copiée dans ") + dossier + A(" : ") + Raison(bilan.Code));
        return Refuse;
    case TEtape::Service:
    case TEtape::Aucune:
        break;
    }
    Ligne(A("Service non installé : ") + Raison(bilan.Code));
    return Refuse;
}

void CompteRendu(const TBilanInstallation &bilan, const TCompteService &compte, const std::string &dossier)
{
    Ligne(A("Service ") + NomServiceSurveillance +
          (bilan.ServiceExistait ? A(" mis à jour : ligne de commande, compte et réglages") : A(" installé")));
    Ligne(A("Ligne de commande : ") + bilan.CheminBinaire);
    Ligne(A("Compte : ") + compte.Nom);
    if (bilan.Dossier.Cree)
        Ligne(A("Dossier ") + dossier + A(" créé, réservé à SYSTEM, aux Administrateurs et au compte du service"));
    else
        Ligne(A("Dossier ") + dossier + A(" repris (") + std::to_string(bilan.Dossier.ObjetsRepris) +
              A(" fichier(s) ou dossier(s)), réservé à SYSTEM, aux Administrateurs et au compte du service"));
    if (bilan.Dossier.EtaitModifiable)
        Ligne(A("Attention : ") + A(TexteFauteAcces(bilan.Dossier.JugementAvant, TexteUtf8(dossier))) +
              A(" avant sa reprise ; vérifiez les fichiers qu'il contient"));
    for (const TReglageRefuse &reglage : bilan.ReglagesRefuses)
        Ligne(A("Réglage non appliqué, ") + A(reglage.Reglage) + A(" : ") + Raison(reglage.Code));
    if (bilan.DroitAccorde)
        Ligne(A("Droit d'ouvrir une session en tant que service accordé à ") + compte.Nom);
    else if (bilan.CodeDroit != 0)
        Ligne(A("Droit d'ouvrir une session en tant que service non vérifié pour ") + compte.Nom + A(" : ") +
              Raison(bilan.CodeDroit));
    switch (bilan.Selection.Issue) {
    case TBilanSelection::TIssue::Copiee:
        Ligne(A("Votre sélection copiée dans le dossier du service : ") + std::to_string(bilan.Selection.Serveurs) +
              A(" serveur(s) coché(s)"));
        break;
    case TBilanSelection::TIssue::DejaPresente:
        Ligne(A("La sélection du service est gardée"));
        break;
    case TBilanSelection::TIssue::SansSource:
        Ligne(A("Aucune sélection à copier : le service surveillera tous les serveurs de la liste"));
        break;
    }
    if (bilan.ArreteAvantDemarrage && bilan.CodeArret != 0) {
        Ligne(A("Le service en marche ne s'est pas arrêté (") + Raison(bilan.CodeArret) +
              A(") : les nouveaux réglages vaudront à son prochain démarrage"));
        return;
    }
    if (bilan.ArreteAvantDemarrage)
        Ligne(A("Service arrêté pour prendre les nouveaux réglages"));
    if (bilan.CodeDemarrage == ERROR_TIMEOUT) {
        Ligne(A("Le service n'a pas fini de démarrer à temps (") + A(TexteEtatService(bilan.EtatFinal)) + ")");
    } else if (bilan.CodeDemarrage != 0) {
        const std::string cause = CauseEchecDemarrage(bilan.CodeDemarrage);
        Ligne(A("Service installé mais non démarré : ") + Raison(bilan.CodeDemarrage) +
              (cause.empty() ? std::string() : " ; " + A(cause)));
    } else if (bilan.EtatFinal == SERVICE_RUNNING) {
        Ligne(A("Service démarré"));
    } else {
        const std::string cause = CauseEchecDemarrage(bilan.CodeSortie);
        Ligne(A("Le service s'est arrêté aussitôt démarré : ") + Raison(bilan.CodeSortie) +
              (cause.empty() ? std::string() : " ; " + A(cause)));
    }
}

int Installer(const TArgumentsServiceSurveillance &arguments)
{
    TParametresInstallation parametres;
    TRefusCompte refusCompte;
    const uint32_t erreurCompte =
        ResoutCompte(arguments.Compte, FonctionsComptesSysteme(), parametres.Compte, refusCompte);
    if (erreurCompte != 0) {
        switch (refusCompte.Genre) {
        case TRefusCompte::TGenre::NomInvalide:
            return Usage("Compte " + TexteUtf8(arguments.Compte) +
                         " : écrivez DOMAINE\\nom (.\\nom pour un compte de "
                         "cet ordinateur, DOMAINE\\nom$ pour un compte de "
                         "service géré de groupe)");
        case TRefusCompte::TGenre::PasUnCompte:
            Ligne(A("Compte ") + arguments.Compte + A(" : c'est un groupe ou un ordinateur, pas un compte"));
            break;
        case TRefusCompte::TGenre::NonServiceGere:
            Ligne(A("Compte ") + arguments.Compte +
                  A(" : pas un compte de service géré de groupe installé sur cet ordinateur (Install-ADServiceAccount "
                    "l'y installe)"));
            break;
        case TRefusCompte::TGenre::VerificationGeree:
            Ligne(A("Compte ") + arguments.Compte +
                  A(" : impossible de vérifier que c'est un compte de service géré de groupe installé ici : ") +
                  Raison(refusCompte.Code));
            break;
        default:
            Ligne(A("Compte ") + arguments.Compte + A(" introuvable : ") + Raison(erreurCompte));
            break;
        }
        return Refuse;
    }

    int code = Refuse;
    std::string liste;
    if (!CheminPourLeService(arguments.CheminListe, "Liste des serveurs", liste, code))
        return Usage({});
    if (::GetFileAttributesA(liste.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Ligne(A("Liste des serveurs ") + liste + A(" illisible : ") + Raison(DerniereErreurOu(ERROR_FILE_NOT_FOUND)));
        return Refuse;
    }
    parametres.Arguments = arguments.Commutateurs;
    if (arguments.Maintenance) {
        std::string maintenance;
        if (!arguments.CheminMaintenance.empty() &&
            !CheminPourLeService(arguments.CheminMaintenance, "Fichier de maintenance", maintenance, code))
            return Usage({});
        parametres.Arguments.push_back(maintenance.empty() ? "/maintenance" : "/maintenance:" + maintenance);
    }
    parametres.Arguments.push_back(liste);

    const std::string programme = CheminProgramme();
    const size_t barre = programme.find_last_of('\\');
    const std::string dossier = DossierServiceSurveillance();
    if (barre == std::string::npos || dossier.empty()) {
        Ligne(A("Dossier de l'outil ou %ProgramData% inconnu : ") + Raison(ERROR_PATH_NOT_FOUND));
        return Refuse;
    }
    parametres.NomService = NomServiceSurveillance;
    parametres.Dossier = dossier;
    parametres.Executable = programme.substr(0, barre + 1) + NomProgrammeService;
    parametres.SelectionAdministrateur = SelectionAdministrateur();

    TMotDePasse motDePasse;
    if (parametres.Compte.DemandeMotDePasse()) {
        const uint32_t lecture = LitMotDePasse(::GetStdHandle(STD_INPUT_HANDLE),
                                               A("Mot de passe de ") + parametres.Compte.Nom + " : ", motDePasse);
        if (lecture != 0) {
            Ligne(A("Mot de passe non lu : ") + Raison(lecture));
            return Refuse;
        }
        parametres.MotDePasse = &motDePasse;
    }
    if (parametres.Compte.Genre == TGenreCompte::SystemeLocal)
        Ligne(A("Le service tournera sous LocalSystem : pour redémarrer Zarazururaz sur les autres serveurs, le "
                "compte de cet ordinateur (DOMAINE\\") +
              NomOrdinateur() + A("$) doit avoir le droit de contrôler ce service sur chacun d'eux"));
    TBilanInstallation bilan;
    const uint32_t erreur = InstalleServiceSurveillance(parametres, bilan);
    motDePasse.Efface();
    if (erreur != 0)
        return RefusInstallation(bilan, dossier);
    CompteRendu(bilan, parametres.Compte, dossier);
    return Fait;
}
} // namespace

int main(int argc, char **argv)
{
    // Read in UTF-8, as the reasons the reading gives are written; what it keeps goes back to the ANSI code page.
    std::vector<std::string> liste;
    for (int i = 1; i < argc; ++i)
        liste.emplace_back(TexteUtf8(argv[i]));
    TArgumentsServiceSurveillance arguments = AnalyseArgumentsServiceSurveillance(liste);
    arguments.Compte = A(arguments.Compte);
    arguments.CheminListe = A(arguments.CheminListe);
    arguments.CheminMaintenance = A(arguments.CheminMaintenance);
    for (std::string &commutateur : arguments.Commutateurs)
        commutateur = A(commutateur);
    switch (arguments.Forme) {
    case TArgumentsServiceSurveillance::TForme::Installer:
        return Installer(arguments);
    case TArgumentsServiceSurveillance::TForme::Desinstaller:
        return Desinstaller();
    case TArgumentsServiceSurveillance::TForme::Etat:
        return Etat();
    case TArgumentsServiceSurveillance::TForme::Aucune:
        break;
    }
    return Usage(arguments.Refus);
}
