// Which servers are monitored: the selection buttons, the selection file and the restart switch.
#include "watch/EtatConsole.h"
#include "app/FVavovirudEzedivu.h"
#include "watch/FichierSelection.h"
#include "watch/SurveilleUnServeur.h"
#include "common/ComparaisonAscii.h"

void TForm1::ButtonToutCocherClick()
{
    const int n = ListViewServeurs.NombreLignes();
    for (int ligne = 0; ligne < n; ++ligne) {
        ListViewServeurs.DefinitCoche(ligne, true);
        ListViewServeurs.DefinitImage(ligne, ImageEnCours);
    }
}

void TForm1::ButtonRienCocherClick()
{
    const int n = ListViewServeurs.NombreLignes();
    for (int ligne = 0; ligne < n; ++ligne) {
        ListViewServeurs.DefinitCoche(ligne, false);
        ListViewServeurs.DefinitImage(ligne, ImageNonCoche);
    }
}

void TForm1::CheckBoxRedemarrerClick()
{
    const bool avant = RedemarrageActif;
    RedemarrageActif = CheckBoxRedemarrer.Cochee();
    // The switch ticked again: every row's restart limit counts afresh.
    if (RedemarrageActif && !avant) {
        const int n = ListViewServeurs.NombreLignes();
        for (int ligne = 0; ligne < n; ++ligne)
            if (TSurveilleUnServeur *const s = Surveillant(ligne))
                s->RemetTentatives();
    }
}

std::vector<bool> TForm1::SelectionRestauree() const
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

void TForm1::CocheServeur(const std::string &nom)
{
    CocheServeurParmi(LibellesLignes(), nom);
}

std::vector<std::string> TForm1::LibellesLignes() const
{
    std::vector<std::string> libelles;
    const int n = ListViewServeurs.NombreLignes();
    libelles.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int ligne = 0; ligne < n; ++ligne)
        libelles.push_back(ListViewServeurs.Texte(ligne, ColonneNom));
    return libelles;
}

void TForm1::CocheServeurParmi(const std::vector<std::string> &libelles, const std::string &nom)
{
    for (size_t ligne = 0; ligne < libelles.size(); ++ligne) {
        if (EgalSansCasseAscii(libelles[ligne], nom)) {
            ListViewServeurs.DefinitCoche(static_cast<int>(ligne), true);
            ListViewServeurs.DefinitImage(static_cast<int>(ligne), ImageEnCours);
            return;
        }
    }
}

void TForm1::SauveSelection()
{
    if (FichierSelection.empty())
        return;
    std::vector<std::string> noms;
    const int n = ListViewServeurs.NombreLignes();
    for (int ligne = 0; ligne < n; ++ligne)
        if (ListViewServeurs.Coche(ligne))
            noms.push_back(ListViewServeurs.Texte(ligne, ColonneNom));
    // A selection that cannot be written is lost without a message; the previous file then stays whole.
    (void)RemplaceFichier(FichierSelection, EcritLignesSelection(noms));
}
