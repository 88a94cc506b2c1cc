#include "protocol/Reception.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

TReception::TReception(TSurReponse surReponse, TSurProgression surProgression)
    : SurReponse(std::move(surReponse)), SurProgression(std::move(surProgression))
{
}

void TReception::Reinitialise() noexcept
{
    Phase = PhaseEntete;
    Donnees1.clear();
    Donnees1.shrink_to_fit();
    Recu1 = 0;
    Donnees2.clear();
    Donnees2.shrink_to_fit();
    Recu2 = 0;
}

void TReception::VideReception(IConnexion &connexion) noexcept
{
    char poubelle[512];
    while (connexion.ReceiveBuf(poubelle, sizeof poubelle) > 0) {
    }
}

bool TReception::LitEntete(IConnexion &connexion) noexcept
{
    TEntete lu;
    const int32_t n = connexion.ReceiveBuf(&lu, TailleEntete);
    if (n <= 0)
        return false;
    Entete = lu;
    if (!EnteteAcceptable(Entete, n)) {
        VideReception(connexion);
        Reinitialise();
        return false;
    }
    try {
        Donnees1.assign(static_cast<size_t>(Entete.Longueur1), '\0');
        Donnees2.assign(static_cast<size_t>(Entete.Longueur2), '\0');
    } catch (const std::exception &) {
        // Memory refused: the same as a header we cannot take.
        VideReception(connexion);
        Reinitialise();
        return false;
    }
    Phase = PhaseDonnees;
    Recu1 = 0;
    Recu2 = 0;
    return true;
}

// One receive toward the end of a payload; false while the payload is incomplete.
bool TReception::Complete(IConnexion &connexion, std::vector<char> &donnees, int32_t longueur, int32_t &recu) noexcept
{
    if (recu < longueur) {
        const int32_t n = connexion.ReceiveBuf(donnees.data() + recu, longueur - recu);
        if (n < 0)
            return false;
        recu += n;
    }
    return recu == longueur;
}

void TReception::SurLecture(IConnexion &connexion) noexcept
{
    if (Phase == PhaseEntete && !LitEntete(connexion))
        return;
    if (Phase != PhaseDonnees)
        return;
    if (!Complete(connexion, Donnees1, Entete.Longueur1, Recu1))
        return;
    try {
        if (Entete.Longueur2 != 0 && SurProgression)
            SurProgression(0, Recu2);
    } catch (const std::exception &) {
    }
    if (!Complete(connexion, Donnees2, Entete.Longueur2, Recu2))
        return;
    try {
        if (SurReponse)
            SurReponse(connexion, Entete, Donnees1, Donnees2);
    } catch (const std::exception &) {
        // A handler short of memory loses this message; the stream stays in step.
    }
    Reinitialise();
}
