#pragma once
// The system's own asynchronous lookup of a name's IPv4 address (Windows 8 and later): started from the calling
// thread, answered on a thread of the system's, with no thread of ours waiting for the name service meanwhile. A name
// service that does not answer then costs a request, not a thread: ten thousand names of a domain can be asked at
// once, each with its own deadline, where threads of ours would have to wait for one another.
#include <cstdint>
#include <functional>
#include <string>

// The outcome: 0 and the dotted address, or the error. Called exactly once.
using TFinRechercheSysteme = std::function<void(uint32_t code, const std::string &adresse)>;

// What LanceRechercheSysteme returns on a system without the asynchronous lookup (before Windows 8).
inline constexpr uint32_t SansRechercheAsynchrone = 10022; // WSAEINVAL, the system's own answer

// Starts the lookup: 0 when it runs, fin then called later on a thread of the system's; fin called before it returns
// when the system answered at once (a cached name, an address, an immediate error), 0 returned too; otherwise the
// error that kept it from starting, fin not called (SansRechercheAsynchrone: this system has no such lookup).
[[nodiscard]] uint32_t LanceRechercheSysteme(const std::string &nom, TFinRechercheSysteme fin) noexcept;
