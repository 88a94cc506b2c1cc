#pragma once
#include <cstdint>
#include <functional>

namespace FiltreAttente {
inline constexpr uint32_t Clavier = 1; // keyboard messages taken during the wait are thrown away
inline constexpr uint32_t Souris = 2;  // mouse messages taken during the wait are thrown away
} // namespace FiltreAttente

inline constexpr uint32_t AttenteIllimitee = 0xFFFFFFFFu;

// Waits until the condition holds while dispatching the calling thread's messages, so that socket events, timers
// and the window stay served. 0 (condition true), 18 (a quit request came and was posted again) or 1460 (more
// than delai ms passed; AttenteIllimitee never times out). The condition may be empty.
[[nodiscard]] uint32_t AttendCondition(uint32_t delai, uint32_t filtres, const std::function<bool()> &condition);

// Dispatches every message already in the calling thread's queue, and those that arrive meanwhile, until it is
// empty, without blocking. False when a quit request came (it is posted again, so that the program's loop still
// ends).
[[nodiscard]] bool TraiteMessagesEnAttente();
