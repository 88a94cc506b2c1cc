#include "env/FichierMaintenance.h"

#include "common/Textes.h"
#include "common/Ticks.h"
#include "env/Antislash.h"
#include "env/FichierPartage.h"
#include "env/Maintenance.h"
#include "env/RecherchesSysteme.h"
#include "env/ServiceSurveillance.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {
// A held lock or a file being read by the console is tried again this often.
constexpr DWORD IntervalleEssais = 50;
// FILETIME of 1970-01-01T00:00:00Z.
constexpr uint64_t Epoque1970 = 116444736000000000;

// The time left to an operation, counted from its start.
class TEcheance
{
  public:
    explicit TEcheance(uint32_t delaiMs) noexcept : Debut(::GetTickCount()), Delai(delaiMs) {}
    // Sleeps until the next try; false when the time has run out, so there is none.
    [[nodiscard]] bool Attends() const noexcept
    {
        const uint32_t ecoule = EcartTicks(Debut, ::GetTickCount());
        if (ecoule >= Delai)
            return false;
        ::Sleep(std::min<uint32_t>(IntervalleEssais, Delai - ecoule));
        return true;
    }

  private:
    DWORD Debut;
    uint32_t Delai;
};

const TFonctionsFichierMaintenance FonctionsReelles{&::CreateFileA, &::MoveFileExA};
std::atomic<const TFonctionsFichierMaintenance *> FonctionsRemplacees{nullptr};

const TFonctionsFichierMaintenance &Fonctions() noexcept
{
    const TFonctionsFichierMaintenance *remplacees = FonctionsRemplacees.load(std::memory_order_acquire);
    return remplacees != nullptr ? *remplacees : FonctionsReelles;
}

// The replaced file held by a reader, or Windows still letting go of it: the replacement may work a moment later.
// Anywhere else access denied is a refusal that waiting does not lift.
bool RemplacementPassager(DWORD erreur) noexcept
{
    return erreur == ERROR_SHARING_VIOLATION || erreur == ERROR_ACCESS_DENIED;
}

// The new file written beside the maintenance file: deleted unless it took the file's place.
class TFichierProvisoire
{
  public:
    explicit TFichierProvisoire(std::string chemin) : Chemin(std::move(chemin)) {}
    ~TFichierProvisoire()
    {
        if (!Chemin.empty())
            ::DeleteFileA(Chemin.c_str());
    }
    TFichierProvisoire(const TFichierProvisoire &) = delete;
    TFichierProvisoire &operator=(const TFichierProvisoire &) = delete;
    [[nodiscard]] const char *Nom() const noexcept { return Chemin.c_str(); }
    // It has become the maintenance file: nothing left to delete.
    void Remplace() noexcept { Chemin.clear(); }

  private:
    std::string Chemin;
};

// Opens the lock file, without sharing it, once no one else holds it.
[[nodiscard]] uint32_t PrendVerrou(const std::string &chemin, const TEcheance &echeance, THandleFichier &verrou)
{
    for (;;) {
        THandleFichier ouvert(
            Fonctions().Ouvre(chemin.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD erreur = ::GetLastError();
        if (ouvert) {
            verrou = std::move(ouvert);
            return 0;
        }
        // Only another tool holding it is waited for; the lock file is never deleted, so nothing else lifts.
        if (erreur != ERROR_SHARING_VIOLATION)
            return erreur != 0 ? erreur : ERROR_OPEN_FAILED;
        if (!echeance.Attends())
            return ERROR_TIMEOUT;
    }
}

// Writes the whole content to a new file and makes sure it is on the disk before it replaces the old one.
[[nodiscard]] uint32_t EcritProvisoire(const char *chemin, const std::string &contenu) noexcept
{
    THandleFichier fichier(
        Fonctions().Ouvre(chemin, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD erreur = ::GetLastError();
    if (!fichier)
        return erreur != 0 ? erreur : ERROR_OPEN_FAILED;
    size_t ecrits = 0;
    while (ecrits < contenu.size()) {
        const DWORD morceau = static_cast<DWORD>(std::min<size_t>(contenu.size() - ecrits, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(fichier.get(), contenu.data() + ecrits, morceau, &n, nullptr))
            return DerniereErreurOu(ERROR_WRITE_FAULT);
        ecrits += n;
    }
    if (!::FlushFileBuffers(fichier.get()))
        return DerniereErreurOu(ERROR_WRITE_FAULT);
    fichier.reset();
    return 0;
}
} // namespace

uint32_t OuvreFichierMaintenance(const std::string &chemin, THandleFichier &fichier) noexcept
{
    fichier.reset(Fonctions().Ouvre(chemin.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD erreur = ::GetLastError();
    if (!fichier)
        return erreur != 0 ? erreur : ERROR_OPEN_FAILED;
    return 0;
}

uint32_t LitFichierMaintenance(const std::string &chemin, std::string &contenu) noexcept
{
    contenu.clear();
    THandleFichier fichier;
    const uint32_t erreur = OuvreFichierMaintenance(chemin, fichier);
    if (erreur != 0)
        return erreur;
    return LitFichierOuvert(fichier.get(), TailleMaxMaintenance, contenu);
}

uint32_t SignatureFichierMaintenance(const std::string &chemin, TSignatureFichier &signature) noexcept
{
    signature = {};
    WIN32_FILE_ATTRIBUTE_DATA attributs{};
    if (!::GetFileAttributesExA(chemin.c_str(), GetFileExInfoStandard, &attributs))
        return DerniereErreurOu(ERROR_FILE_NOT_FOUND);
    signature.DerniereEcriture = (static_cast<uint64_t>(attributs.ftLastWriteTime.dwHighDateTime) << 32) |
                                 attributs.ftLastWriteTime.dwLowDateTime;
    signature.Taille = (static_cast<uint64_t>(attributs.nFileSizeHigh) << 32) | attributs.nFileSizeLow;
    return 0;
}

std::string CheminVerrouMaintenance(const std::string &chemin)
{
    return chemin + ".verrou";
}

uint32_t ModifieFichierMaintenance(const std::string &chemin, const std::string &serveur, std::optional<int64_t> finUtc,
                                   uint32_t delaiMs, std::vector<TLigneMaintenanceIllisible> *gardees) noexcept
{
    try {
        if (gardees != nullptr)
            gardees->clear();
        if (!NomServeurMaintenanceValide(serveur))
            return ERROR_INVALID_PARAMETER;
        const TEcheance echeance(delaiMs);
        // Kept on disk once made: deleting it would let a third writer lock a new file while a second one still
        // waits on the old one.
        THandleFichier verrou;
        uint32_t erreur = PrendVerrou(CheminVerrouMaintenance(chemin), echeance, verrou);
        if (erreur != 0)
            return erreur;
        // A program that holds it without sharing it: the reason is that program, not the time.
        std::string contenu;
        while ((erreur = LitFichierMaintenance(chemin, contenu)) == ERROR_SHARING_VIOLATION)
            if (!echeance.Attends())
                return erreur;
        if (erreur != 0 && erreur != ERROR_FILE_NOT_FOUND)
            return erreur;
        std::vector<TLigneMaintenanceIllisible> illisibles;
        const std::optional<std::string> nouveau =
            ContenuModifie(contenu, serveur, finUtc, MaintenantUtc(), &illisibles);
        if (!nouveau)
            return ERROR_INVALID_PARAMETER;
        // In the same folder, so that it replaces the file by a rename; the lock makes the process id enough.
        TFichierProvisoire provisoire(chemin + "." + std::to_string(::GetCurrentProcessId()) + ".tmp");
        erreur = EcritProvisoire(provisoire.Nom(), *nouveau);
        if (erreur != 0)
            return erreur;
        // A reader of the file may keep Windows from replacing it for the moment it holds it open, and Windows may
        // refuse access to it for a moment after. When the time runs out, the last refusal is the reason.
        for (;;) {
            const BOOL remplace = Fonctions().Deplace(provisoire.Nom(), chemin.c_str(),
                                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            const DWORD echec = ::GetLastError();
            if (remplace) {
                provisoire.Remplace();
                if (gardees != nullptr)
                    *gardees = std::move(illisibles);
                return 0;
            }
            if (!RemplacementPassager(echec) || !echeance.Attends())
                return echec != 0 ? echec : ERROR_WRITE_FAULT;
        }
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

void RemplaceFonctionsFichierMaintenance(const TFonctionsFichierMaintenance *fonctions) noexcept
{
    FonctionsRemplacees.store(fonctions, std::memory_order_release);
}

int64_t MaintenantUtc() noexcept
{
    FILETIME ft{};
    ::GetSystemTimeAsFileTime(&ft);
    const uint64_t centaines = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (static_cast<int64_t>(centaines) - static_cast<int64_t>(Epoque1970)) / 10000000;
}

std::string CheminMaintenanceParDefaut()
{
    // The service's watch reads the file in its own folder: a deploy script changing the Personal one would be
    // ignored.
    if (ServiceSurveillanceEnPlace(NomServiceSurveillanceConsulte())) {
        const std::string dossier = DossierServiceSurveillance();
        if (!dossier.empty())
            return AjouteAntislash(dossier) + NomFichierMaintenanceService;
    }
    std::string personnel;
    if (!LitChaineRegistre(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                           "Personal", personnel) ||
        personnel.empty())
        return {};
    return AjouteAntislash(personnel) + "VavovirudEzedivu-maintenance.txt";
}
