#include "platform/ClientTuyau.h"

#include "common/CodesResultat.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {
// A snapshot of several megabytes comes in few reads; every console holds one such buffer.
constexpr DWORD TailleLecture = 64 * 1024;
// One write at a time carries at most this much, so that its length always fits a DWORD.
constexpr size_t PlusGrandeEcriture = 1024 * 1024;
// A cancelled read or write normally ends at once; the kernel may write into its buffers until it does.
constexpr DWORD AttenteAnnulationMs = 5000;
// ERROR_GEN_FAILURE: what a failure whose last error reads 0 reports.
constexpr uint32_t ErreurSansCode = 31;

uint32_t NonNul(DWORD erreur) noexcept
{
    return erreur != 0 ? erreur : ErreurSansCode;
}

HANDLE OuvreWin32(void *, const char *nom, DWORD acces, DWORD drapeaux) noexcept
{
    return ::CreateFileA(nom, acces, 0, nullptr, OPEN_EXISTING, drapeaux, nullptr);
}

BOOL PidServeurWin32(void *, HANDLE tuyau, ULONG *pid) noexcept
{
    return ::GetNamedPipeServerProcessId(tuyau, pid);
}
} // namespace

TAppelsTuyau AppelsTuyauWin32() noexcept
{
    TAppelsTuyau appels;
    appels.Ouvre = &OuvreWin32;
    appels.PidServeur = &PidServeurWin32;
    return appels;
}

struct TClientTuyau::TEtat
{
    THandleFichier Tuyau;
    // Auto-reset: Envoie queued bytes, or Ferme asks the end.
    THandle Reveil;
    // Manual-reset, as overlapped operations require.
    THandle FinLecture;
    THandle FinEcriture;
    TRappelsTuyau Rappels;
    // Set by Ferme before anything else, so that no report starts once it waits.
    std::atomic<bool> Muet{false};

    std::mutex Verrou;
    // Under Verrou.
    std::string AEcrire;
    bool Arret = false;
    uint32_t Rupture = 0;

    // The I/O thread's alone. Kept here rather than on its stack, so that a thread that must leave with an
    // operation still in the kernel's hands can leave them alive.
    OVERLAPPED Lecture{};
    OVERLAPPED Ecriture{};
    bool LectureEnCours = false;
    bool EcritureEnCours = false;
    std::vector<char> Lu;
    std::string EnCours;
    size_t DejaEcrit = 0;

    // Reads and writes until the pipe breaks (its reason) or Ferme asks the end (0).
    [[nodiscard]] uint32_t Echange() noexcept;
    // Cancels what is in flight; false when it did not end in time.
    [[nodiscard]] bool Annule() noexcept;
};

uint32_t TClientTuyau::TEtat::Echange() noexcept
{
    const HANDLE tuyau = Tuyau.get();
    for (;;) {
        if (!LectureEnCours) {
            Lecture = OVERLAPPED{};
            Lecture.hEvent = FinLecture.get();
            // Done at once or pending alike, completion sets the event. The handle reads bytes (CreateFile's
            // mode), so a server's messages come as a stream and never as ERROR_MORE_DATA.
            if (!::ReadFile(tuyau, Lu.data(), TailleLecture, nullptr, &Lecture)) {
                const DWORD erreur = ::GetLastError();
                if (erreur != ERROR_IO_PENDING)
                    return NonNul(erreur);
            }
            LectureEnCours = true;
        }
        if (!EcritureEnCours) {
            if (DejaEcrit == EnCours.size()) {
                EnCours.clear();
                DejaEcrit = 0;
                const std::lock_guard<std::mutex> garde(Verrou);
                EnCours.swap(AEcrire);
            }
            if (DejaEcrit < EnCours.size()) {
                Ecriture = OVERLAPPED{};
                Ecriture.hEvent = FinEcriture.get();
                const auto taille = static_cast<DWORD>(std::min(EnCours.size() - DejaEcrit, PlusGrandeEcriture));
                if (!::WriteFile(tuyau, EnCours.data() + DejaEcrit, taille, nullptr, &Ecriture)) {
                    const DWORD erreur = ::GetLastError();
                    if (erreur != ERROR_IO_PENDING)
                        return NonNul(erreur);
                }
                EcritureEnCours = true;
            }
        }

        // No time-out: Ferme sets Reveil.
        const HANDLE attentes[3] = {Reveil.get(), FinLecture.get(), FinEcriture.get()};
        if (::WaitForMultipleObjects(EcritureEnCours ? 3 : 2, attentes, FALSE, INFINITE) == WAIT_FAILED)
            return NonNul(::GetLastError());
        {
            const std::lock_guard<std::mutex> garde(Verrou);
            if (Arret)
                return 0;
        }

        if (HasOverlappedIoCompleted(&Lecture)) {
            LectureEnCours = false;
            DWORD lus = 0;
            if (!::GetOverlappedResult(tuyau, &Lecture, &lus, FALSE))
                return NonNul(::GetLastError());
            if (lus > 0 && !Muet.load(std::memory_order_acquire) && Rappels.SurOctets) {
                try {
                    Rappels.SurOctets(std::string(Lu.data(), lus));
                } catch (...) {
                    return Code::MemoireInsuffisante;
                }
            }
        }
        if (EcritureEnCours && HasOverlappedIoCompleted(&Ecriture)) {
            EcritureEnCours = false;
            DWORD ecrits = 0;
            if (!::GetOverlappedResult(tuyau, &Ecriture, &ecrits, FALSE))
                return NonNul(::GetLastError());
            DejaEcrit += ecrits;
        }
    }
}

bool TClientTuyau::TEtat::Annule() noexcept
{
    if (!LectureEnCours && !EcritureEnCours)
        return true;
    ::CancelIoEx(Tuyau.get(), nullptr);
    bool finies = true;
    if (LectureEnCours)
        finies = ::WaitForSingleObject(FinLecture.get(), AttenteAnnulationMs) == WAIT_OBJECT_0;
    if (EcritureEnCours)
        finies = ::WaitForSingleObject(FinEcriture.get(), AttenteAnnulationMs) == WAIT_OBJECT_0 && finies;
    return finies;
}

unsigned long __stdcall TClientTuyau::Corps(void *partage) noexcept
{
    std::shared_ptr<TEtat> etat;
    {
        auto *copie = static_cast<std::shared_ptr<TEtat> *>(partage);
        etat = std::move(*copie);
        delete copie;
    }
    const uint32_t raison = etat->Echange();
    if (raison != 0) {
        // Envoie fails from now on, before the report reaches anyone who would try it.
        const std::lock_guard<std::mutex> garde(etat->Verrou);
        etat->Rupture = raison;
        etat->AEcrire.clear();
    }
    if (!etat->Annule()) {
        // The kernel still holds our buffers: keep them for good rather than free what it may write into.
        (void)new (std::nothrow) std::shared_ptr<TEtat>(etat);
    }
    if (raison != 0 && !etat->Muet.load(std::memory_order_acquire) && etat->Rappels.SurRupture) {
        try {
            etat->Rappels.SurRupture(raison);
        } catch (...) {
        }
    }
    return 0;
}

TClientTuyau::TClientTuyau(TAppelsTuyau appels) noexcept : Appels(appels) {}

TClientTuyau::~TClientTuyau()
{
    (void)Ferme();
}

uint32_t TClientTuyau::Connecte(const std::string &nom, DWORD pidServeurAttendu, TRappelsTuyau rappels,
                                DWORD attenteMaxMs) noexcept
{
    if (Etat || Appels.Ouvre == nullptr || Appels.PidServeur == nullptr)
        return Code::ParametreInvalide;

    // Identification only: the service may learn who the console's user is, never act as them.
    constexpr DWORD drapeaux = FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    const ULONGLONG debut = ::GetTickCount64();
    THandleFichier tuyau;
    for (;;) {
        tuyau.reset(Appels.Ouvre(Appels.Contexte, nom.c_str(), GENERIC_READ | GENERIC_WRITE, drapeaux));
        if (tuyau)
            break;
        const DWORD erreur = ::GetLastError();
        if (erreur != ERROR_PIPE_BUSY)
            return NonNul(erreur);
        const ULONGLONG ecoule = ::GetTickCount64() - debut;
        if (ecoule >= attenteMaxMs)
            return ERROR_PIPE_BUSY;
        // Ends when an instance listens again (another client may still take it first: try again) or at the
        // time-out; fails at once when the pipe went away.
        if (!::WaitNamedPipeA(nom.c_str(), static_cast<DWORD>(attenteMaxMs - ecoule))) {
            const DWORD erreurAttente = ::GetLastError();
            if (erreurAttente != ERROR_SEM_TIMEOUT && erreurAttente != ERROR_PIPE_BUSY)
                return NonNul(erreurAttente);
        }
    }

    // Anyone may create a pipe of that name before the service does: only the expected process is trusted.
    ULONG pid = 0;
    if (!Appels.PidServeur(Appels.Contexte, tuyau.get(), &pid)) {
        const DWORD erreur = ::GetLastError();
        return NonNul(erreur);
    }
    if (pid != pidServeurAttendu)
        return CodeServeurTuyauUsurpe;

    std::shared_ptr<TEtat> etat;
    std::unique_ptr<std::shared_ptr<TEtat>> partage;
    try {
        etat = std::make_shared<TEtat>();
        etat->Lu.resize(TailleLecture);
        etat->Rappels = std::move(rappels);
        partage = std::make_unique<std::shared_ptr<TEtat>>(etat);
    } catch (...) {
        return Code::MemoireInsuffisante;
    }
    etat->Reveil.reset(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!etat->Reveil)
        return NonNul(::GetLastError());
    etat->FinLecture.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!etat->FinLecture)
        return NonNul(::GetLastError());
    etat->FinEcriture.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!etat->FinEcriture)
        return NonNul(::GetLastError());
    etat->Tuyau = std::move(tuyau);

    THandle thread(::CreateThread(nullptr, 0, &TClientTuyau::Corps, partage.get(), 0, nullptr));
    if (!thread)
        return NonNul(::GetLastError());
    (void)partage.release(); // the thread's now
    Etat = std::move(etat);
    Thread = std::move(thread);
    return Code::Succes;
}

uint32_t TClientTuyau::Envoie(std::string octets) noexcept
{
    if (!Etat)
        return ERROR_PIPE_NOT_CONNECTED;
    if (octets.empty())
        return Code::Succes;
    {
        const std::lock_guard<std::mutex> garde(Etat->Verrou);
        if (Etat->Rupture != 0)
            return Etat->Rupture;
        try {
            if (Etat->AEcrire.empty())
                Etat->AEcrire = std::move(octets);
            else
                Etat->AEcrire += octets;
        } catch (...) {
            return Code::MemoireInsuffisante;
        }
    }
    ::SetEvent(Etat->Reveil.get());
    return Code::Succes;
}

uint32_t TClientTuyau::Ferme(DWORD attenteMaxMs) noexcept
{
    if (!Etat)
        return Code::Succes;
    Etat->Muet.store(true, std::memory_order_release);
    {
        const std::lock_guard<std::mutex> garde(Etat->Verrou);
        Etat->Arret = true;
    }
    ::SetEvent(Etat->Reveil.get());
    const uint32_t resultat =
        ::WaitForSingleObject(Thread.get(), attenteMaxMs) == WAIT_OBJECT_0 ? Code::Succes : Code::DelaiDepasse;
    Thread.reset();
    // The pipe closes with the last holder of the state: here, or the late thread once it ends.
    Etat.reset();
    return resultat;
}
