#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>

namespace FiltreAttente {
inline constexpr uint32_t Clavier = 1; // keyboard messages taken during the wait are thrown away
inline constexpr uint32_t Souris = 2;  // mouse messages taken during the wait are thrown away
} // namespace FiltreAttente

inline constexpr uint32_t AttenteIllimitee = 0xFFFFFFFFu;

// Longest run of one pass over the message queue: a peer that never stops sending keeps the queue from ever being
// empty, and must neither hold a wait past its time-out nor keep deadlines from being judged.
inline constexpr uint32_t DureePasseMessagesMs = 30;
// How many of its own messages a wait or a request whose time ran out during a cut pass is given before it is
// judged: enough for an answer that was waiting, never endless for a peer that floods.
inline constexpr uint32_t MessagesAvantJugement = 16;

// What one pass over the calling thread's queue did.
struct TPasseMessages
{
    bool Quitter = false; // a quit request came; it was posted again, so that the program's loop still ends
    // Time ran out with messages still queued: an answer may be among them. A deadline passed by now is judged only
    // once the messages that could carry its answer have been handled (TraiteMessagesDe).
    bool Coupee = false;
    uint32_t Instant = 0; // tick count at the pass's end
};

// The messages that can carry what a wait or a request waits for: those of one window within a range of numbers
// (a socket's events, the calls a resolving thread hands back). An empty source: unknown.
struct TSourceMessages
{
    HWND Fenetre = nullptr;
    UINT Premier = 0;
    UINT Dernier = 0;
};

// Waits until the condition holds while dispatching the calling thread's messages, so that socket events, timers
// and the window stay served. 0 (condition true), 18 (a quit request came and was posted again) or 1460 (more
// than delai ms passed; AttenteIllimitee never times out). The condition may be empty.
// A pass cut short by a queue that never empties (a peer that floods it) may leave behind what the wait waits for:
// after such a pass, sesMessages (when given) handles the messages that can carry it (see TraiteMessagesDe), and
// only then is the condition looked at and the wait judged; false from it means a quit request came. So an answer
// that arrived in time is never judged late, and is seen within a pass however long the flood.
[[nodiscard]] uint32_t AttendCondition(uint32_t delai, uint32_t filtres, const std::function<bool()> &condition,
                                       const std::function<bool()> &sesMessages = {});

// Dispatches the messages already in the calling thread's queue, and those that arrive meanwhile, until it is
// empty or dureeMaxMs have passed, without blocking.
[[nodiscard]] TPasseMessages TraiteMessagesEnAttente(uint32_t dureeMaxMs = DureePasseMessagesMs);

// Tick count at which a pass last found the calling thread's queue empty: a queue not seen empty for a while is
// flooded, or overloaded.
[[nodiscard]] uint32_t InstantFileVide() noexcept;

// Dispatches the source's messages now in the queue, at most `nombre`, other messages left where they are; stops
// early once the condition (which may be empty) holds. False when a quit request came (it is posted again).
[[nodiscard]] bool TraiteMessagesDe(const TSourceMessages &source, uint32_t nombre,
                                    const std::function<bool()> &condition = {});
