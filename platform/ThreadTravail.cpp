#include "platform/ThreadTravail.h"

#include "common/Possede.h"

unsigned long __stdcall TThreadTravail::Point(void *objet) noexcept
{
    auto *thread = static_cast<TThreadTravail *>(objet);
    thread->Execute();
    delete thread;
    return 0;
}

uint32_t TThreadTravail::Lance(uint32_t pileReservee) noexcept
{
    DWORD id = 0;
    const DWORD drapeaux = CREATE_SUSPENDED | (pileReservee != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0u);
    THandle thread(::CreateThread(nullptr, pileReservee, &TThreadTravail::Point, this, drapeaux, &id));
    if (!thread)
        return ::GetLastError();
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const DWORD erreur = ::GetLastError();
        // A thread that cannot be resumed never runs its body: end it so that the caller can free the object.
        ::TerminateThread(thread.get(), 0);
        ::WaitForSingleObject(thread.get(), INFINITE);
        return erreur != 0 ? erreur : 1;
    }
    // The thread holds itself; its handle is not needed.
    return 0;
}
