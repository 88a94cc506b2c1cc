// Which servers are monitored: the rows ticked and unticked, the selection file and the restart switch.
#include "watch/EtatConsole.h"
#include "watch/Surveillance.h"
#include "watch/FichierSelection.h"
#include "watch/SurveilleUnServeur.h"
#include "common/ComparaisonAscii.h"

void TSurveillance::ToutCocher()
{
    const int n = NombreLignes();
    for (int ligne = 0; ligne < n; ++ligne) {
        DefinitCoche(ligne, true);
        DefinitImage(ligne, ImageEnCours);
    }
}

void TSurveillance::RienCocher()
{
    const int n = NombreLignes();
    for (int ligne = 0; ligne < n; ++ligne) {
        DefinitCoche(ligne, false);
        DefinitImage(ligne, ImageNonCoche);
    }
}

void TSurveillance::CocheLigne(int ligne, bool coche)
{
    if (ligne >= 0 && ligne < NombreLignes())
        DefinitCoche(ligne, coche);
}

void TSurveillance::DefinitRedemarrage(bool actif)
{
    const bool avant = RedemarrageActif;
    RedemarrageActif = actif;
    // The switch ticked again: every row's restart limit counts afresh.
    if (RedemarrageActif && !avant) {
        const int n = NombreLignes();
        for (int ligne = 0; ligne < n; ++ligne)
            if (TSurveilleUnServeur *const s = Surveillant(ligne))
                s->RemetTentatives();
    }
    if (RedemarrageActif != avant)
        Observateur.RedemarrageModifie(RedemarrageActif);
}

std::vector<bool> TSurveillance::SelectionRestauree() const
{
    std::string contenu;
    const DWORD attributs =
        FichierSelection.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(FichierSelection.c_str());
    // No selection yet, or one that cannot be read: everything is monitored.
    if (attributs == INVALID_FILE_ATTRIBUTES || (attributs & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        LitFichierEntier(FichierSelection, contenu) != 0)
        return std::vector<bool>(ListeServeurs->size(), true);
    return LignesCochees(*ListeServeurs, contenu);
}

void TSurveillance::CocheServeur(const std::string &nom)
{
    CocheServeurParmi(LibellesLignes(), nom);
}

std::vector<std::string> TSurveillance::LibellesLignes() const
{
    std::vector<std::string> libelles;
    const int n = NombreLignes();
    libelles.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int ligne = 0; ligne < n; ++ligne)
        libelles.push_back(Texte(ligne, ColonneNom));
    return libelles;
}

void TSurveillance::CocheServeurParmi(const std::vector<std::string> &libelles, const std::string &nom)
{
    for (size_t ligne = 0; ligne < libelles.size(); ++ligne) {
        if (EgalSansCasseAscii(libelles[ligne], nom)) {
            DefinitCoche(static_cast<int>(ligne), true);
            DefinitImage(static_cast<int>(ligne), ImageEnCours);
            return;
        }
    }
}

uint32_t TSurveillance::SauveSelection()
{
    if (FichierSelection.empty())
        return 0;
    std::vector<std::string> noms;
    const int n = NombreLignes();
    for (int ligne = 0; ligne < n; ++ligne)
        if (Ligne(ligne).Coche)
            noms.push_back(Texte(ligne, ColonneNom));
    // At a close, a selection that cannot be written is lost without a message; the previous file then stays whole.
    return RemplaceFichier(FichierSelection, EcritLignesSelection(noms));
}
