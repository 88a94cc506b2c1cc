#pragma once
// Reassembly of the incoming byte stream into messages: a header, then exactly the two payloads it announces.
// Driven by read events; knows nothing of sockets beyond the connection's ReceiveBuf.
#include "platform/Connexion.h"
#include "protocol/Entete.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Called for every complete message; the buffers are emptied right after it returns.
using TSurReponse = std::function<void(IConnexion &connexion, const TEntete &entete, const std::vector<char> &donnees1,
                                       const std::vector<char> &donnees2)>;
// Called with 0 and the bytes of the second payload received so far.
using TSurProgression = std::function<void(int32_t, int32_t)>;
// Called when the peer broke the protocol (a header that cannot be taken): the owner closes the connection.
using TSurRupture = std::function<void()>;

class TReception
{
  public:
    static constexpr int32_t PhaseEntete = 0;
    static constexpr int32_t PhaseDonnees = 24;

    TReception(TSurReponse surReponse, TSurProgression surProgression);

    // One read event: at most one receive per stage; the platform raises another event while data remains.
    void SurLecture(IConnexion &connexion) noexcept;
    // Forgets any partial message.
    void Reinitialise() noexcept;
    // Reads and throws away what is readable now, in one receive of at most VidageMaxParLecture bytes.
    static void VideReception(IConnexion &connexion) noexcept;
    static constexpr size_t VidageMaxParLecture = 64 * 1024;

    TSurReponse SurReponse;
    TSurProgression SurProgression;
    // Unset, what is readable is thrown away and the next header is looked for in what comes after.
    TSurRupture SurRupture;
    TEntete Entete;
    int32_t Phase = PhaseEntete;
    std::vector<char> Donnees1;
    int32_t Recu1 = 0;
    std::vector<char> Donnees2;
    int32_t Recu2 = 0;

    // First size of a payload's buffer once its first bytes arrive.
    static constexpr size_t TailleMorceauReception = 4096;

  private:
    [[nodiscard]] bool LitEntete(IConnexion &connexion) noexcept;
    void Abandonne(IConnexion &connexion) noexcept;
    [[nodiscard]] static bool Complete(IConnexion &connexion, std::vector<char> &donnees, int32_t longueur,
                                       int32_t &recu);
};
