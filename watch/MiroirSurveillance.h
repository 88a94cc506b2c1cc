#pragma once
// The service's watch as a console sees it through the pipe: the rows, strips and switch the snapshot gave, kept up
// to date by the changes that follow it, and told to the console's window through the same calls its own watch
// would make. What comes from the pipe is outside input: a message that does not fit what came before (a row past
// the count, a piece outside a snapshot, a strip that does not rebuild) is refused, and the console drops the pipe.
#include "watch/Frise.h"
#include "watch/MessagesTuyau.h"
#include "watch/ObservateurSurveillance.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TLigneMiroir
{
    std::string Nom;
    bool Coche = false;
    int Image = 0;                     // TRepereLignes::EImage
    std::array<std::string, 5> Textes; // columns 1 to 5
    TFrise Frise;
};

class TMiroirSurveillance
{
  public:
    enum class TEtape
    {
        Detache,    // no snapshot under way, no live change taken (before the first, after a rupture)
        Instantane, // a snapshot's pieces are coming
        Attache,    // the rows are the service's, and every change follows
    };

    // A message from the service, other than its welcome, refusal and acknowledgements, which the console handles:
    // 0, or Code::DonneesInvalides when it does not fit (nothing of it applied), or Code::MemoireInsuffisante.
    // While attached, every change reaches `vue` as the watch's own observer gets it; a snapshot reaches it whole
    // at its end: LignesCreees for the new rows, LigneModifiee for their texts, RedemarrageModifie, and the
    // journal's tail as LignesJournal, less the lines already handed over before a reconnection.
    [[nodiscard]] uint32_t Applique(const TMessageTuyau &message, TObservateurSurveillance &vue);
    // The pipe broke: the rows stay as they were, with the question-mark image (told to `vue`), until a new
    // snapshot replaces them.
    void Detache(TObservateurSurveillance &vue);

    [[nodiscard]] TEtape Etape() const noexcept { return EtapeCourante; }
    [[nodiscard]] int NombreLignes() const noexcept { return static_cast<int>(Lignes.size()); }
    [[nodiscard]] const TLigneMiroir &Ligne(int ligne) const { return Lignes[static_cast<size_t>(ligne)]; }
    [[nodiscard]] const std::optional<TEchelleFrise> &EchelleFrise() const noexcept { return Echelle; }
    [[nodiscard]] bool Redemarrage() const noexcept { return RedemarrageActif; }
    [[nodiscard]] const std::string &Compte() const noexcept { return CompteService; }
    [[nodiscard]] const std::string &Parametres() const noexcept { return ParametresService; }
    // The service runs with /maintenance: the rows' menu acts on its maintenance file.
    [[nodiscard]] bool AvecMaintenance() const noexcept;

  private:
    [[nodiscard]] uint32_t AppliqueInstantane(const TMessageTuyau &message, TObservateurSurveillance &vue);
    [[nodiscard]] uint32_t AppliqueChangement(const TLigneModifieeTuyau &m, TObservateurSurveillance &vue);
    void TransmetJournal(const std::vector<std::string> &lignes, TObservateurSurveillance &vue);

    TEtape EtapeCourante = TEtape::Detache;
    std::vector<TLigneMiroir> Lignes;
    std::optional<TEchelleFrise> Echelle;
    bool RedemarrageActif = false;
    std::string CompteService;
    std::string ParametresService;
    // The snapshot being received.
    TDebutInstantane Debut;
    std::vector<TLigneMiroir> Recues;
    std::vector<std::string> QueueRecue;
    // The last journal line handed over, and whether one was: a reconnection's tail starts after it.
    std::string DerniereLigne;
    bool LigneTransmise = false;
};
