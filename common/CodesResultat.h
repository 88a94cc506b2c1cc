#pragma once
#include <cstdint>

// Result codes shared by every subsystem: 0 is success, anything else a Windows or Winsock error number.
namespace Code
{
inline constexpr uint32_t Succes = 0;
inline constexpr uint32_t FichierNonTrouve = 2;      // ERROR_FILE_NOT_FOUND
inline constexpr uint32_t MemoireInsuffisante = 8;   // ERROR_NOT_ENOUGH_MEMORY
inline constexpr uint32_t DonneesInvalides = 13;     // ERROR_INVALID_DATA
inline constexpr uint32_t Quitter = 18;              // number of WM_QUIT: a quit request ended a wait
inline constexpr uint32_t ViolationPartage = 32;     // ERROR_SHARING_VIOLATION
inline constexpr uint32_t ParametreInvalide = 87;    // ERROR_INVALID_PARAMETER
inline constexpr uint32_t ErreurEcritureReseau = 88; // ERROR_NET_WRITE_FAULT
inline constexpr uint32_t PlusDeDonnees = 234;       // ERROR_MORE_DATA
inline constexpr uint32_t ServiceInexistant = 1060;  // ERROR_SERVICE_DOES_NOT_EXIST
inline constexpr uint32_t ServiceInactif = 1062;     // ERROR_SERVICE_NOT_ACTIVE
inline constexpr uint32_t DelaiDepasse = 1460;       // ERROR_TIMEOUT
inline constexpr uint32_t WsaBloquant = 10035;       // WSAEWOULDBLOCK
inline constexpr uint32_t WsaNonConnecte = 10057;    // WSAENOTCONN
inline constexpr uint32_t WsaDelaiDepasse = 10060;   // WSAETIMEDOUT
inline constexpr uint32_t WsaConnexionRefusee = 10061; // WSAECONNREFUSED
inline constexpr uint32_t WsaBoucle = 10062;         // WSAELOOP
inline constexpr uint32_t WsaHoteEteint = 10064;     // WSAEHOSTDOWN
inline constexpr uint32_t WsaHoteInaccessible = 10065; // WSAEHOSTUNREACH
inline constexpr uint32_t WsaSystemeNonPret = 10091; // WSASYSNOTREADY
inline constexpr uint32_t WsaEssaieEncore = 11002;   // WSATRY_AGAIN: the name service did not answer in time
} // namespace Code
