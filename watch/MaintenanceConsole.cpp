#include "watch/MaintenanceConsole.h"

#include "common/ComparaisonAscii.h"
#include "common/DateHeure.h"
#include "common/Textes.h"
#include "platform/ThreadTravail.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

TMaintenanceConsole::TSourceUtc TMaintenanceConsole::SourceUtc = &MaintenantUtc;
TMaintenanceConsole::TLecteur TMaintenanceConsole::Lecteur = &LitFichierMaintenance;
// A file on a share that answers takes a few ms; beyond this the cycle goes on and takes the read at a later one.
uint32_t TMaintenanceConsole::AttenteMaxMs = 200;

namespace {
enum class TIssueLecture
{
    Inchange, // same write time and size: nothing read
    Absent,   // no file: no maintenance
    Illisible, // could not tell or not read now: what was read before stays
    Lu,
};

struct TResultatLecture
{
    TIssueLecture Issue = TIssueLecture::Illisible;
    TSignatureFichier Signature;
    std::unordered_map<std::string, int64_t> Fins;
    std::vector<TLigneMaintenanceIllisible> Illisibles;
    std::vector<std::string> Doublons;
};
} // namespace

struct TMaintenanceConsole::TEchange
{
    std::mutex Verrou;
    std::condition_variable Fini;
    bool EnCours = false;
    bool Pret = false;
    TResultatLecture Resultat;
    // The number of this console's last change to the file when the read started.
    uint64_t EcrituresAvant = 0;
};

namespace {
TResultatLecture LitEtAnalyse(const std::string &chemin, const std::optional<TSignatureFichier> &avant,
                              TMaintenanceConsole::TLecteur lecteur)
{
    TResultatLecture r;
    const uint32_t etat = SignatureFichierMaintenance(chemin, r.Signature);
    if (etat == ERROR_FILE_NOT_FOUND || etat == ERROR_PATH_NOT_FOUND) {
        r.Issue = TIssueLecture::Absent;
        return r;
    }
    // Cannot tell whether it changed (a share that does not answer): what was read stays.
    if (etat != 0)
        return r;
    if (avant && *avant == r.Signature) {
        r.Issue = TIssueLecture::Inchange;
        return r;
    }
    std::string contenu;
    const uint32_t lecture = lecteur(chemin, contenu);
    if (lecture == ERROR_FILE_NOT_FOUND || lecture == ERROR_PATH_NOT_FOUND) {
        r.Issue = TIssueLecture::Absent;
        return r;
    }
    // Held by another program, or unreadable now: tried again at the next cycle.
    if (lecture != 0)
        return r;
    try {
        TLectureMaintenance l = AnalyseMaintenance(contenu);
        r.Fins.reserve(l.Entrees.size());
        for (const TEntreeMaintenance &e : l.Entrees)
            r.Fins[MinusculesAscii(e.Serveur)] = e.FinUtc;
        r.Illisibles = std::move(l.Illisibles);
        r.Doublons = std::move(l.Doublons);
        r.Issue = TIssueLecture::Lu;
    } catch (const std::exception &) {
        // Short of memory: read again at the next cycle.
        r = TResultatLecture{};
    }
    return r;
}

// One read of the file, on a thread of its own: a share that does not answer holds this thread, not the window.
class TThreadLecture : public TThreadTravail
{
  public:
    TThreadLecture(std::shared_ptr<TMaintenanceConsole::TEchange> echange, std::string chemin,
                   std::optional<TSignatureFichier> avant, TMaintenanceConsole::TLecteur lecteur) noexcept
        : Echange(std::move(echange)), Chemin(std::move(chemin)), Avant(avant), Lecteur(lecteur)
    {
    }
    [[nodiscard]] uint32_t Demarre() noexcept { return Lance(); }

  private:
    void Execute() noexcept override
    {
        TResultatLecture r;
        try {
            r = LitEtAnalyse(Chemin, Avant, Lecteur);
        } catch (const std::exception &) {
            // Short of memory: nothing taken, read again at the next cycle.
        }
        {
            const std::lock_guard<std::mutex> garde(Echange->Verrou);
            Echange->Resultat = std::move(r);
            Echange->Pret = true;
        }
        Echange->Fini.notify_all();
    }

    std::shared_ptr<TMaintenanceConsole::TEchange> Echange;
    const std::string Chemin;
    const std::optional<TSignatureFichier> Avant;
    const TMaintenanceConsole::TLecteur Lecteur;
};
} // namespace

TMaintenanceConsole::TMaintenanceConsole(std::string chemin)
    : Fichier(std::move(chemin)), Echange(std::make_shared<TEchange>())
{
}

// A read still running keeps the shared part alive and ends by itself.
TMaintenanceConsole::~TMaintenanceConsole() = default;

void TMaintenanceConsole::LanceLecture(std::unique_lock<std::mutex> &garde)
{
    if (Echange->EnCours)
        return;
    try {
        auto *thread = new TThreadLecture(Echange, Fichier, Signature, Lecteur);
        if (thread->Demarre() != 0) {
            delete thread; // no thread now: tried again later
        } else {
            Echange->EnCours = true;
            Echange->EcrituresAvant = DerniereEcriture;
        }
    } catch (const std::exception &) {
        // Short of memory: tried again later.
    }
    if (Echange->EnCours)
        (void)Echange->Fini.wait_for(garde, std::chrono::milliseconds(AttenteMaxMs), [this] { return Echange->Pret; });
}

void TMaintenanceConsole::PrendLecture(TNouveautes &nouveautes)
{
    TResultatLecture r = std::move(Echange->Resultat);
    Echange->Resultat = TResultatLecture{};
    Echange->Pret = false;
    Echange->EnCours = false;
    switch (r.Issue) {
    case TIssueLecture::Illisible:
        // Nothing known of the file now: this console's own changes still count.
        return;
    case TIssueLecture::Inchange:
        break;
    case TIssueLecture::Absent:
        Fins.clear();
        Signature.reset();
        break;
    case TIssueLecture::Lu:
        ++NombreLectures;
        Fins.swap(r.Fins);
        // Taken as read once the table is in place: a change made while it was read gives another signature.
        Signature = r.Signature;
        try {
            for (const TLigneMaintenanceIllisible &i : r.Illisibles)
                if (IllisiblesDits.insert({i.Numero, i.Defaut}).second)
                    nouveautes.Illisibles.push_back(i);
            for (const std::string &d : r.Doublons)
                if (DoublonsDits.insert(MinusculesAscii(d)).second)
                    nouveautes.Doublons.push_back(d);
        } catch (const std::exception &) {
            // Short of memory: these faults are said at a later read.
        }
        break;
    }
    // The file as this read saw it already holds the changes this console made before the read started.
    const uint64_t avant = Echange->EcrituresAvant;
    std::erase_if(Ecritures, [avant](const auto &e) { return e.second.Numero <= avant; });
}

TMaintenanceConsole::TNouveautes TMaintenanceConsole::Relit()
{
    TNouveautes nouveautes;
    std::unique_lock<std::mutex> garde(Echange->Verrou);
    LanceLecture(garde);
    if (Echange->Pret)
        PrendLecture(nouveautes);
    return nouveautes;
}

TMaintenanceConsole::TNouveautes TMaintenanceConsole::RelitAJour()
{
    TNouveautes nouveautes;
    std::unique_lock<std::mutex> garde(Echange->Verrou);
    // A read that ended meanwhile may have started before the change looked for: taken, then one more.
    if (Echange->Pret)
        PrendLecture(nouveautes);
    LanceLecture(garde);
    if (Echange->Pret)
        PrendLecture(nouveautes);
    return nouveautes;
}

void TMaintenanceConsole::NoteEcriture(std::string_view serveur, std::optional<int64_t> fin)
{
    try {
        Ecritures[MinusculesAscii(serveur)] = TEcriture{fin, ++DerniereEcriture};
    } catch (const std::exception &) {
        // Short of memory: the change counts once a read has seen it.
    }
}

std::optional<int64_t> TMaintenanceConsole::Fin(std::string_view serveur, int64_t maintenant) const
{
    if (!Ecritures.empty()) {
        const auto e = Ecritures.find(MinusculesAscii(serveur));
        if (e != Ecritures.end()) {
            if (!e->second.Fin || *e->second.Fin <= maintenant)
                return std::nullopt;
            return e->second.Fin;
        }
    }
    if (Fins.empty())
        return std::nullopt;
    const auto i = Fins.find(MinusculesAscii(serveur));
    if (i == Fins.end() || i->second <= maintenant)
        return std::nullopt;
    return i->second;
}

std::string TexteDateLocaleUtc(int64_t secondesUtc)
{
    if (secondesUtc < -11644473600LL)
        return {};
    // FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970-01-01.
    const uint64_t intervalles = static_cast<uint64_t>(secondesUtc + 11644473600LL) * 10000000ULL;
    FILETIME ft{static_cast<DWORD>(intervalles & 0xFFFFFFFFu), static_cast<DWORD>(intervalles >> 32)};
    SYSTEMTIME utc{}, local{};
    if (!::FileTimeToSystemTime(&ft, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return {};
    return TexteDateHeure(ComposeDateHeure({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                                            local.wSecond, 0}));
}
