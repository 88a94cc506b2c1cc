// Random byte streams, cut at random points, through the receive state machine and the reply decoder.
// The first bytes choose the cuts; the rest is the stream, delivered one piece per read event.
#include "protocol/ChampsInfoServeur.h"
#include "protocol/Reception.h"
#include "tests/protocol/ConnexionScriptee.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Up to 8 cut lengths, 0 to 255 bytes each (0: an event with nothing new to read).
    const size_t nombreCoupes = data[0] % 9;
    if (size < 1 + nombreCoupes)
        return 0;
    std::vector<size_t> coupes(data + 1, data + 1 + nombreCoupes);
    const std::string flux(reinterpret_cast<const char *>(data + 1 + nombreCoupes), size - 1 - nombreCoupes);

    TChampsInfoServeur champs;
    TEntete reponse;
    TReception reception(
        [&](IConnexion &, const TEntete &entete, const std::vector<char> &donnees1, const std::vector<char> &) {
            reponse = entete;
            if (entete.Commande == Commande::ReponseInfo)
                champs.LitLignes(donnees1.data(), donnees1.size());
            (void)champs.VerifieReponse(reponse);
            champs.EffaceChamps();
        },
        [](int32_t, int32_t) {});
    TConnexionScriptee connexion;
    size_t pos = 0, i = 0;
    while (pos < flux.size()) {
        const size_t n = coupes.empty() ? flux.size() : coupes[i++ % coupes.size()];
        connexion.Disponible.append(flux, pos, n);
        pos += n;
        // As many read events as the platform would raise while data remains.
        for (int evenement = 0; evenement < 4 && !connexion.Disponible.empty(); ++evenement)
            reception.SurLecture(connexion);
        if (coupes.empty() || i > 10000)
            break;
    }
    // Whatever the stream, the state stays coherent.
    if (reception.Phase == TReception::PhaseDonnees) {
        if (reception.Recu1 < 0 || reception.Recu1 > reception.Entete.Longueur1 || reception.Recu2 < 0 ||
            reception.Recu2 > reception.Entete.Longueur2 ||
            reception.Donnees1.size() < static_cast<size_t>(reception.Recu1) ||
            reception.Donnees1.size() > static_cast<size_t>(reception.Entete.Longueur1) ||
            reception.Donnees2.size() > static_cast<size_t>(reception.Entete.Longueur2) ||
            (reception.Recu2 > 0 && reception.Recu1 != reception.Entete.Longueur1))
            __builtin_trap();
    } else if (reception.Phase != TReception::PhaseEntete || !reception.Donnees1.empty() || reception.Recu1 != 0)
        __builtin_trap();
    // The decoder alone on the raw stream too.
    TChampsInfoServeur brut;
    brut.LitLignes(flux.data(), flux.size());
    (void)brut.VerifieReponse(TEntete{MagiqueEntete, Commande::ReponseInfo, 0, 0, 0, 0});
    return 0;
}
