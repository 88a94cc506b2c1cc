// Fuzzing what a peer may send down the pipe: arbitrary bytes as a stream of frames (both directions, any split), as
// every type's payload, and as a strip's bytes. No crash, an error stays, and whatever is taken is what encoding it
// again gives back, byte for byte. What reaches a console is also applied to its mirror of the watch, which never
// tells its window of a row it does not hold.
#include "watch/Frise.h"
#include "watch/LigneSurveillance.h"
#include "watch/MessagesTuyau.h"
#include "watch/MiroirSurveillance.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {
// The console's window as the mirror tells it: every row named is one the mirror holds.
struct TVueVerifiee : TObservateurSurveillance
{
    const TMiroirSurveillance *Miroir = nullptr;
    void LigneVolet(const std::string &) override {}
    void LignesJournal(const std::vector<std::string> &) override {}
    void LignesCreees() override {}
    void LigneModifiee(int ligne, uint32_t) override
    {
        if (ligne < 0 || ligne >= Miroir->NombreLignes() ||
            Miroir->Ligne(ligne).Image > TRepereLignes::ImageMaintenance)
            std::abort();
    }
    void FrisesModifiees() override {}
    void Affiche() override {}
    void RedemarrageModifie(bool) override {}
    void FinCycle(const TFinCycle &) override {}
    void ArretPret() override {}
};

// The message encodes again into exactly `trame`, header included.
void Reencode(const TMessageTuyau &message, std::span<const uint8_t> trame)
{
    std::vector<uint8_t> o;
    if (EncodeMessage(message, o) != 0 || !std::equal(o.begin(), o.end(), trame.begin(), trame.end()))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    const uint8_t choix = donnees[0];
    const std::span<const uint8_t> octets(donnees + 1, taille - 1);

    // The bytes as each type's payload.
    for (const TTypeTuyau type : TypesMessagesTuyau) {
        const TTrameTuyau trame{type, std::vector<uint8_t>(octets.begin(), octets.end())};
        TMessageTuyau message;
        if (DecodeMessage(trame, message) != TErreurTuyau::Aucune)
            continue;
        if (TypeMessage(message) != type)
            std::abort();
        std::vector<uint8_t> attendue;
        if (EcritTrame(type, octets, attendue) != 0)
            std::abort();
        Reencode(message, attendue);
    }

    // As a strip's bytes.
    TFrise frise;
    if (TFrise::DepuisOctets(octets, frise) == 0) {
        std::vector<uint8_t> o;
        frise.VersOctets(o);
        if (o.size() != octets.size() || !std::equal(o.begin(), o.end(), octets.begin()))
            std::abort();
    }

    // As a stream, in pieces of the size the first byte says, to the side it says.
    const TSensTuyau sens = (choix & 0x80) != 0 ? TSensTuyau::VersService : TSensTuyau::VersConsole;
    const size_t morceau = 1 + (choix & 0x7F);
    TLecteurMessages lecteur(sens);
    TMiroirSurveillance miroir;
    TVueVerifiee vue;
    vue.Miroir = &miroir;
    size_t debutTrame = 0, lus = 0;
    bool erreur = false;
    while (lus < octets.size()) {
        std::span<const uint8_t> reste = octets.subspan(lus, std::min(morceau, octets.size() - lus));
        while (!reste.empty()) {
            const size_t avant = reste.size();
            TMessageTuyau message;
            const auto lecture = lecteur.Prend(reste, message);
            lus += avant - reste.size();
            if (lecture == TLecteurTrames::TLecture::Erreur) {
                erreur = true;
                break;
            }
            if (lecture == TLecteurTrames::TLecture::Trame) {
                Reencode(message, octets.subspan(debutTrame, lus - debutTrame));
                debutTrame = lus;
                // A message refused leaves the rows as they were; the console would drop the pipe, the fuzzer goes on.
                if (sens == TSensTuyau::VersConsole) {
                    const int avant = miroir.NombreLignes();
                    if (miroir.Applique(message, vue) != 0 && miroir.NombreLignes() != avant)
                        std::abort();
                }
            }
        }
        if (erreur)
            break;
    }
    if (erreur) {
        if (lecteur.Erreur() == TErreurTuyau::Aucune)
            std::abort();
        // Nothing more is taken.
        std::span<const uint8_t> encore = octets;
        TMessageTuyau message;
        if (lecteur.Prend(encore, message) != TLecteurTrames::TLecture::Erreur || encore.size() != octets.size())
            std::abort();
    }
    return 0;
}
