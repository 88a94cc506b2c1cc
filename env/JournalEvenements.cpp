#include "env/JournalEvenements.h"

#include "common/ComparaisonAscii.h"
#include "common/Possede.h"
#include "env/FileEvenements.h"
#include "env/RecherchesSysteme.h"

#include <atomic>
#include <mutex>

static_assert(static_cast<WORD>(TTypeEvenement::Erreur) == EVENTLOG_ERROR_TYPE);
static_assert(static_cast<WORD>(TTypeEvenement::Avertissement) == EVENTLOG_WARNING_TYPE);
static_assert(static_cast<WORD>(TTypeEvenement::Information) == EVENTLOG_INFORMATION_TYPE);

#if __has_include("MessagesEvenements.h")
// The ids of the message table, generated from MessagesEvenements.mc: every event id must have its message.
#include "MessagesEvenements.h"
static_assert(DescriptionEvenement(TGenreEvenement::DebutSurveillance).Id == MSG_DEBUT_SURVEILLANCE);
static_assert(DescriptionEvenement(TGenreEvenement::FinSurveillance).Id == MSG_FIN_SURVEILLANCE);
static_assert(DescriptionEvenement(TGenreEvenement::PremiereErreur).Id == MSG_PREMIERE_ERREUR);
static_assert(DescriptionEvenement(TGenreEvenement::TentativeRedemarrage).Id == MSG_TENTATIVE_REDEMARRAGE);
static_assert(DescriptionEvenement(TGenreEvenement::ServiceRedemarre).Id == MSG_SERVICE_REDEMARRE);
static_assert(DescriptionEvenement(TGenreEvenement::ErreurRedemarrage).Id == MSG_ERREUR_REDEMARRAGE);
static_assert(DescriptionEvenement(TGenreEvenement::ServiceOk).Id == MSG_SERVICE_OK);
static_assert(DescriptionEvenement(TGenreEvenement::SuspensionRedemarrages).Id == MSG_SUSPENSION_REDEMARRAGES);
static_assert(DescriptionEvenement(TGenreEvenement::RepriseRedemarrages).Id == MSG_REPRISE_REDEMARRAGES);
static_assert(DescriptionEvenement(TGenreEvenement::AbandonRedemarrage).Id == MSG_ABANDON_REDEMARRAGE);
static_assert(DescriptionEvenement(TGenreEvenement::DebutMaintenance).Id == MSG_DEBUT_MAINTENANCE);
static_assert(DescriptionEvenement(TGenreEvenement::FinMaintenance).Id == MSG_FIN_MAINTENANCE);
static_assert(DescriptionEvenement(TGenreEvenement::DemarrageImpossible).Id == MSG_DEMARRAGE_IMPOSSIBLE);
#endif

namespace {
const std::string CleSources = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
// Error, warning and information: the types this source reports.
constexpr DWORD TypesAnnonces = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

const TFonctionsEvenements FonctionsReelles{&::RegisterEventSourceA, &::ReportEventA, &::DeregisterEventSource};
std::atomic<const TFonctionsEvenements *> FonctionsRemplacees{nullptr};

const TFonctionsEvenements &Fonctions() noexcept
{
    const TFonctionsEvenements *remplacees = FonctionsRemplacees.load(std::memory_order_acquire);
    return remplacees != nullptr ? *remplacees : FonctionsReelles;
}

struct TJournal
{
    TFileEvenements File{CapaciteEvenements};
    std::mutex VerrouDemarrage;
    bool TravailleurLance = false;
    HANDLE Source = nullptr; // the worker's alone
};

// Allocated once and never freed, on purpose: the worker may still be inside an event log call when the process
// exits, and the static destructors that run then must not take its queue and lock away from under it.
TJournal &Journal()
{
    static TJournal *const journal = new TJournal;
    return *journal;
}

void Rapporte(TJournal &journal, const TEvenementEnAttente &evenement) noexcept
{
    const TFonctionsEvenements &f = Fonctions();
    if (evenement.Fin) {
        if (journal.Source != nullptr)
            f.Desenregistre(journal.Source);
        journal.Source = nullptr;
        return;
    }
    // Opened at the first line, and again at the next one when the event log refused.
    if (journal.Source == nullptr)
        journal.Source = f.Enregistre(nullptr, NomSourceEvenements);
    if (journal.Source == nullptr)
        return;
    const TDescriptionEvenement description = DescriptionEvenement(evenement.Genre);
    LPCSTR textes[] = {evenement.Ligne.c_str()};
    f.Rapporte(journal.Source, static_cast<WORD>(description.Type), 0, description.Id, nullptr, 1, 0, textes, nullptr);
}

DWORD WINAPI Travaille(void *) noexcept
{
    TJournal &journal = Journal();
    for (;;) {
        try {
            const TEvenementEnAttente evenement = journal.File.Prend();
            Rapporte(journal, evenement);
        } catch (...) {
            // A line lost; the next ones still go.
        }
        journal.File.Fait();
    }
}

[[nodiscard]] bool LanceTravailleur(TJournal &journal) noexcept
{
    try {
        std::lock_guard<std::mutex> garde(journal.VerrouDemarrage);
        if (!journal.TravailleurLance) {
            // Left to run until the process ends; nothing waits for it but TermineEvenements, with a bound.
            THandle fil(::CreateThread(nullptr, 0, &Travaille, nullptr, 0, nullptr));
            journal.TravailleurLance = static_cast<bool>(fil);
        }
        return journal.TravailleurLance;
    } catch (...) {
        return false;
    }
}
} // namespace

uint32_t EnregistreSource(const std::string &nomSource) noexcept
{
    try {
        const std::string programme = CheminProgramme();
        if (programme.empty())
            return ERROR_FILE_NOT_FOUND;
        const std::string cle = CleSources + nomSource;
        std::string actuel;
        if (LitChaineRegistre(HKEY_LOCAL_MACHINE, cle, "EventMessageFile", actuel)) {
            char developpe[MAX_PATH * 2]{};
            const DWORD n = ::ExpandEnvironmentStringsA(actuel.c_str(), developpe, sizeof developpe);
            if (n > 0 && n <= sizeof developpe && EgalSansCasseAscii(developpe, programme))
                return 0;
        }
        TCleRegistre ouverte;
        LSTATUS etat = ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, cle.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                         ouverte.put(), nullptr);
        if (etat != ERROR_SUCCESS)
            return static_cast<uint32_t>(etat);
        etat = ::RegSetValueExA(ouverte.get(), "EventMessageFile", 0, REG_EXPAND_SZ,
                                reinterpret_cast<const BYTE *>(programme.c_str()),
                                static_cast<DWORD>(programme.size() + 1));
        if (etat != ERROR_SUCCESS)
            return static_cast<uint32_t>(etat);
        return static_cast<uint32_t>(::RegSetValueExA(ouverte.get(), "TypesSupported", 0, REG_DWORD,
                                                      reinterpret_cast<const BYTE *>(&TypesAnnonces),
                                                      sizeof TypesAnnonces));
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

uint32_t EnregistreSourceEvenements() noexcept
{
    return EnregistreSource(NomSourceEvenements);
}

void SignaleEvenement(TGenreEvenement genre, const std::string &ligne) noexcept
{
    try {
        TJournal &journal = Journal();
        if (LanceTravailleur(journal))
            (void)journal.File.Ajoute({genre, ligne, false});
    } catch (...) {
        // The event log goes without this line; the journal pane and the log file have it.
    }
}

uint32_t TermineEvenements(uint32_t delaiMaxMs) noexcept
{
    try {
        TJournal &journal = Journal();
        {
            std::lock_guard<std::mutex> garde(journal.VerrouDemarrage);
            if (!journal.TravailleurLance)
                return 0;
        }
        (void)journal.File.Ajoute({TGenreEvenement::FinSurveillance, std::string(), true});
        return journal.File.AttendVide(delaiMaxMs) ? 0 : ERROR_TIMEOUT;
    } catch (...) {
        return ERROR_TIMEOUT;
    }
}

uint32_t EvenementsPerdus() noexcept
{
    try {
        return Journal().File.Perdues();
    } catch (...) {
        // The queue could not even be made: nothing was ever queued, so nothing dropped.
        return 0;
    }
}

void RemplaceFonctionsEvenements(const TFonctionsEvenements *fonctions) noexcept
{
    FonctionsRemplacees.store(fonctions, std::memory_order_release);
}
