#include "protocol/RechercheSysteme.h"

#include "common/CodesResultat.h"
#include "platform/ClientSocketWinsock.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <memory>
#include <new>
#include <utility>

namespace {
// One lookup in flight: the system writes its result here, and the completion frees it.
struct TRecherche
{
    OVERLAPPED Recouvrement{};
    ADDRINFOEXW *Resultat = nullptr;
    TFinRechercheSysteme Fin;
};

// The first IPv4 address of a result, dotted; WSAELOOP when there is none (the system gave no reason).
uint32_t PremiereAdresse(const ADDRINFOEXW *resultat, std::string &adresse)
{
    // ai_next is declared with another spelling of the same structure in these headers.
    for (const ADDRINFOEXW *a = resultat; a != nullptr; a = reinterpret_cast<const ADDRINFOEXW *>(a->ai_next)) {
        if (a->ai_family != AF_INET || a->ai_addr == nullptr)
            continue;
        char texte[INET_ADDRSTRLEN]{};
        if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr, texte, sizeof texte) ==
            nullptr)
            break;
        adresse = texte;
        return Code::Succes;
    }
    return Code::WsaBoucle;
}

void Termine(std::unique_ptr<TRecherche> recherche, uint32_t code) noexcept
{
    std::string adresse;
    try {
        if (code == Code::Succes)
            code = PremiereAdresse(recherche->Resultat, adresse);
    } catch (const std::exception &) {
        code = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (recherche->Resultat != nullptr)
        ::FreeAddrInfoExW(recherche->Resultat);
    try {
        if (recherche->Fin)
            recherche->Fin(code, adresse);
    } catch (const std::exception &) {
        // The caller's deadline ends its wait.
    }
}

// Runs on a thread of the system's once the name service has answered or failed.
void CALLBACK SurFin(DWORD erreur, DWORD, LPWSAOVERLAPPED recouvrement)
{
    std::unique_ptr<TRecherche> recherche(CONTAINING_RECORD(recouvrement, TRecherche, Recouvrement));
    Termine(std::move(recherche), erreur);
}

[[nodiscard]] std::wstring Large(const std::string &texte)
{
    const int n = ::MultiByteToWideChar(CP_ACP, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
    std::wstring large(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, texte.data(), static_cast<int>(texte.size()), large.data(), n);
    return large;
}
} // namespace

uint32_t LanceRechercheSysteme(const std::string &nom, TFinRechercheSysteme fin) noexcept
{
    const TUsageWinsock winsock;
    if (winsock.Erreur() != 0)
        return winsock.Erreur();
    std::unique_ptr<TRecherche> recherche(new (std::nothrow) TRecherche);
    if (!recherche)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::wstring large;
    try {
        recherche->Fin = std::move(fin);
        large = Large(nom);
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (large.empty())
        return Code::ParametreInvalide;
    ADDRINFOEXW indications{};
    indications.ai_family = AF_INET;
    indications.ai_socktype = SOCK_STREAM;
    indications.ai_protocol = IPPROTO_TCP;
    // The completion routine's type is only declared as a pointer here; the system calls it with this signature.
    const int erreur = ::GetAddrInfoExW(large.c_str(), nullptr, NS_ALL, nullptr, &indications, &recherche->Resultat,
                                        nullptr, &recherche->Recouvrement,
                                        reinterpret_cast<LPLOOKUPSERVICE_COMPLETION_ROUTINE>(&SurFin), nullptr);
    if (erreur == WSA_IO_PENDING) {
        (void)recherche.release(); // SurFin frees it
        return Code::Succes;
    }
    // Before Windows 8 an asynchronous lookup is refused as such.
    if (erreur == WSAEINVAL)
        return SansRechercheAsynchrone;
    // Answered at once: the completion routine is not called.
    Termine(std::move(recherche), static_cast<uint32_t>(erreur));
    return Code::Succes;
}
