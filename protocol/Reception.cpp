#include "protocol/Reception.h"

#include <algorithm>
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

void TReception::Abandonne(IConnexion &connexion) noexcept
{
    // Memory refused for a payload: the message is dropped as a header we could not take would be.
    VideReception(connexion);
    Reinitialise();
}

void TReception::VideReception(IConnexion &connexion) noexcept
{
    // One receive per read event: every receive that leaves data behind makes the platform raise another read
    // event, so a loop of receives here would multiply the events of a peer that keeps sending and hold this thread
    // meanwhile. What is left comes with the next event.
    thread_local char poubelle[VidageMaxParLecture];
    (void)connexion.ReceiveBuf(poubelle, static_cast<int32_t>(sizeof poubelle));
}

bool TReception::LitEntete(IConnexion &connexion) noexcept
{
    TEntete lu;
    const int32_t n = connexion.ReceiveBuf(&lu, TailleEntete);
    if (n <= 0)
        return false;
    Entete = lu;
    if (!EnteteAcceptable(Entete, n)) {
        if (!SurRupture) {
            Abandonne(connexion);
            return false;
        }
        // Nothing this peer sends on this connection can be trusted to start a message again, and one that keeps
        // sending would keep the thread's queue full of its read events: the connection goes.
        Reinitialise();
        try {
            SurRupture();
        } catch (const std::exception &) {
        }
        return false;
    }
    // The buffers grow with what arrives (Complete), not with what the header announces: many peers announcing
    // large payloads and sending nothing cost nothing.
    Phase = PhaseDonnees;
    Recu1 = 0;
    Recu2 = 0;
    return true;
}

// One receive toward the end of a payload; false while the payload is incomplete. Memory is taken only once bytes
// have come: when the buffer is full they are read into a small local piece first, then the buffer at least doubles
// (few copies for a large payload) without ever exceeding the announced length.
bool TReception::Complete(IConnexion &connexion, std::vector<char> &donnees, int32_t longueur, int32_t &recu)
{
    if (recu < longueur) {
        const size_t dejaRecu = static_cast<size_t>(recu);
        const size_t reste = static_cast<size_t>(longueur) - dejaRecu;
        int32_t n = 0;
        if (donnees.size() > dejaRecu) {
            n = connexion.ReceiveBuf(donnees.data() + recu, static_cast<int32_t>(donnees.size() - dejaRecu));
        } else {
            char morceau[TailleMorceauReception];
            n = connexion.ReceiveBuf(morceau, static_cast<int32_t>(std::min(reste, sizeof morceau)));
            if (n > 0) {
                const size_t voulu = std::max(dejaRecu * 2, dejaRecu + static_cast<size_t>(n));
                donnees.resize(std::min(static_cast<size_t>(longueur), std::max(voulu, TailleMorceauReception)));
                std::memcpy(donnees.data() + recu, morceau, static_cast<size_t>(n));
            }
        }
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
    try {
        if (!Complete(connexion, Donnees1, Entete.Longueur1, Recu1))
            return;
    } catch (const std::exception &) {
        Abandonne(connexion);
        return;
    }
    try {
        if (Entete.Longueur2 != 0 && SurProgression)
            SurProgression(0, Recu2);
    } catch (const std::exception &) {
    }
    try {
        if (!Complete(connexion, Donnees2, Entete.Longueur2, Recu2))
            return;
    } catch (const std::exception &) {
        Abandonne(connexion);
        return;
    }
    try {
        if (SurReponse)
            SurReponse(connexion, Entete, Donnees1, Donnees2);
    } catch (const std::exception &) {
        // A handler short of memory loses this message; the stream stays in step.
    }
    Reinitialise();
}
