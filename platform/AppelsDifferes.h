#pragma once
// Functions that other threads hand to a thread, run on that thread while it processes its message queue: a
// hidden window of the receiving thread takes them as posted messages, as it takes socket events.
#include <windows.h>

#include <cstdint>
#include <functional>

// The message that carries a call to the receiver.
inline constexpr UINT MessageAppel = WM_APP + 1;

// The calling thread's receiver, created on first use; nullptr when the thread can have none (the error is left as
// the thread's last OS error).
[[nodiscard]] HWND RecepteurAppelsDuThread() noexcept;

// From any thread: queues appel to run on the receiver's thread. False when it could not be queued (the receiver
// is gone, or the queue refused it); appel is then dropped without running.
[[nodiscard]] bool PosteAppel(HWND recepteur, std::function<void()> appel) noexcept;
