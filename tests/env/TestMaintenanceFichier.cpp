// The maintenance file on disk and MaintenanceServeur.exe, with real files, locks and processes under Wine.
#include "Aides.h"
#include "common/Possede.h"
#include "common/Textes.h"
#include "env/FichierMaintenance.h"
#include "env/Maintenance.h"
#include "env/ServiceSurveillance.h"
#include "tests/FichierTenu.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
// The user's Personal folder points at another folder until the end of the scope, then back where it was.
class TPersonnelPrete
{
  public:
    explicit TPersonnelPrete(const std::string &dossier)
    {
        Existait = Lit(Avant);
        Ecrit(dossier);
    }
    ~TPersonnelPrete()
    {
        if (Existait) {
            Ecrit(Avant);
        } else {
            TCleRegistre cle;
            if (::RegOpenKeyExA(HKEY_CURRENT_USER, Cle, 0, KEY_WRITE, cle.put()) == ERROR_SUCCESS)
                ::RegDeleteValueA(cle.get(), "Personal");
        }
    }
    TPersonnelPrete(const TPersonnelPrete &) = delete;
    TPersonnelPrete &operator=(const TPersonnelPrete &) = delete;

  private:
    static constexpr const char *Cle = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    static bool Lit(std::string &valeur)
    {
        TCleRegistre cle;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, Cle, 0, KEY_READ, cle.put()) != ERROR_SUCCESS)
            return false;
        char tampon[1024]{};
        DWORD taille = sizeof tampon - 1;
        if (::RegQueryValueExA(cle.get(), "Personal", nullptr, nullptr, reinterpret_cast<BYTE *>(tampon), &taille) !=
            ERROR_SUCCESS)
            return false;
        valeur = tampon;
        return true;
    }
    static void Ecrit(const std::string &valeur)
    {
        TCleRegistre cle;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, Cle, 0, nullptr, 0, KEY_WRITE, nullptr, cle.put(), nullptr) ==
            ERROR_SUCCESS)
            ::RegSetValueExA(cle.get(), "Personal", 0, REG_SZ, reinterpret_cast<const BYTE *>(valeur.c_str()),
                             static_cast<DWORD>(valeur.size() + 1));
    }
    std::string Avant;
    bool Existait = false;
};

std::string Ligne(const std::string &serveur, int64_t fin)
{
    return serveur + "\t" + TexteInstantUtc(fin) + "\r\n";
}

// The names in the folder, so that a test sees what a modification left beside the file.
std::set<std::string> Contenu(const TDossierTemporaire &dossier)
{
    std::set<std::string> noms;
    WIN32_FIND_DATAA trouve{};
    HANDLE recherche = FindFirstFileA(dossier.Fichier("*").c_str(), &trouve);
    if (recherche == INVALID_HANDLE_VALUE)
        return noms;
    do {
        const std::string nom = trouve.cFileName;
        if (nom != "." && nom != "..")
            noms.insert(nom);
    } while (FindNextFileA(recherche, &trouve));
    FindClose(recherche);
    return noms;
}

// Which file the path names: a replacement puts another one there, a write in place keeps it.
uint64_t IdentiteFichier(const std::string &chemin)
{
    THandleFichier f;
    if (OuvreFichierMaintenance(chemin, f) != 0)
        return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(f.get(), &info))
        return 0;
    return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// The lock file held as a running modification holds it.
THandleFichier TientVerrou(const std::string &chemin)
{
    THandleFichier verrou(CreateFileA(CheminVerrouMaintenance(chemin).c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(verrou) << GetLastError();
    return verrou;
}

// Lets go of a handle from another thread after a while, as another program would.
class TLacheApres
{
  public:
    TLacheApres(THandleFichier &fichier, DWORD ms)
        : Fil([&fichier, ms] {
              Sleep(ms);
              fichier.reset();
          })
    {
    }
    ~TLacheApres() { Fil.join(); }

  private:
    std::thread Fil;
};

// The file calls of a change, through the seam: the lock refused, or the replacement refused or held for a number
// of tries, as Windows does and Wine does not (it enforces no access list).
struct TFauxFichiers
{
    DWORD RefusVerrou = 0;       // the lock's open fails with this code (0: the real call)
    DWORD RefusRemplacement = 0; // the replacement fails with this code
    int Refus = 0;               // that many times (-1: always), then the real call
    int OuverturesVerrou = 0;
    int Remplacements = 0;
};
TFauxFichiers Faux;

HANDLE WINAPI OuvreFaux(LPCSTR nom, DWORD acces, DWORD partage, LPSECURITY_ATTRIBUTES securite, DWORD creation,
                        DWORD attributs, HANDLE modele)
{
    const std::string chemin = nom;
    if (chemin.size() > 7 && chemin.substr(chemin.size() - 7) == ".verrou") {
        ++Faux.OuverturesVerrou;
        if (Faux.RefusVerrou != 0) {
            SetLastError(Faux.RefusVerrou);
            return INVALID_HANDLE_VALUE;
        }
    }
    return CreateFileA(nom, acces, partage, securite, creation, attributs, modele);
}

BOOL WINAPI DeplaceFaux(LPCSTR existant, LPCSTR nouveau, DWORD options)
{
    ++Faux.Remplacements;
    if (Faux.RefusRemplacement != 0 && (Faux.Refus < 0 || Faux.Remplacements <= Faux.Refus)) {
        SetLastError(Faux.RefusRemplacement);
        return FALSE;
    }
    return MoveFileExA(existant, nouveau, options);
}

// The fake calls for the scope, then the real ones again.
class TFichiersFaux
{
  public:
    explicit TFichiersFaux(const TFauxFichiers &faux)
    {
        Faux = faux;
        RemplaceFonctionsFichierMaintenance(&Fonctions);
    }
    ~TFichiersFaux() { RemplaceFonctionsFichierMaintenance(nullptr); }
    TFichiersFaux(const TFichiersFaux &) = delete;
    TFichiersFaux &operator=(const TFichiersFaux &) = delete;

  private:
    static constexpr TFonctionsFichierMaintenance Fonctions{&OuvreFaux, &DeplaceFaux};
};

TEST(LitFichierMaintenance, AbsentTenuOuLu)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    std::string contenu = "reste";
    EXPECT_EQ(LitFichierMaintenance(chemin, contenu), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(contenu, "");
    EXPECT_EQ(LitFichierMaintenance(dossier.Fichier("absent\\maintenance.txt"), contenu),
              static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));

    const std::string octets = "SRV01\t2026-12-17T14:30:00Z\r\nSRV02\t2026-12-17T15:00:00Z\n\xE9t\xE9";
    EcritFichier(chemin, octets);
    EXPECT_EQ(LitFichierMaintenance(chemin, contenu), 0u);
    EXPECT_EQ(contenu, octets);
    EcritFichier(chemin, "");
    EXPECT_EQ(LitFichierMaintenance(chemin, contenu), 0u);
    EXPECT_EQ(contenu, "");

    {
        // Held without any sharing. It is let go only once the read has returned: a read that waited for it would
        // never return.
        EcritFichier(chemin, octets);
        const THandleFichier exclusif(
            CreateFileA(chemin.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(exclusif) << GetLastError();
        contenu = "reste";
        EXPECT_EQ(LitFichierMaintenance(chemin, contenu), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(contenu, "");
    }
    {
        // Our reader keeps no one from writing, replacing or deleting the file meanwhile.
        THandleFichier lecteur;
        ASSERT_EQ(OuvreFichierMaintenance(chemin, lecteur), 0u);
        const THandleFichier ecrivain(CreateFileA(chemin.c_str(), GENERIC_WRITE | DELETE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(ecrivain) << GetLastError();
    }
    {
        // Another console writing to it, or a spreadsheet showing it: both let us read.
        TTientFichier ecrivain(chemin, false);
        ASSERT_TRUE(ecrivain.Tenu);
        EXPECT_EQ(LitFichierMaintenance(chemin, contenu), 0u);
        EXPECT_EQ(contenu, octets);
    }

    EcritFichier(chemin, std::string(TailleMaxMaintenance, 'x'));
    EXPECT_EQ(LitFichierMaintenance(chemin, contenu), 0u);
    EXPECT_EQ(contenu.size(), TailleMaxMaintenance);
    AjouteAuFichier(chemin, "x");
    EXPECT_EQ(LitFichierMaintenance(chemin, contenu), static_cast<uint32_t>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(contenu, "");
}

TEST(SignatureFichierMaintenance, ChangeAvecLeFichier)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    TSignatureFichier avant;
    EXPECT_EQ(SignatureFichierMaintenance(chemin, avant), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));

    ASSERT_EQ(ModifieFichierMaintenance(chemin, "SRV01", MaintenantUtc() + 600, 5000), 0u);
    ASSERT_EQ(SignatureFichierMaintenance(chemin, avant), 0u);
    EXPECT_EQ(avant.Taille, TailleFichier(chemin));
    EXPECT_NE(avant.DerniereEcriture, 0u);
    TSignatureFichier encore;
    ASSERT_EQ(SignatureFichierMaintenance(chemin, encore), 0u);
    EXPECT_EQ(encore, avant);

    // The same size, a later write: the replacement is a new file, written after the first one.
    Sleep(50);
    ASSERT_EQ(ModifieFichierMaintenance(chemin, "SRV02", MaintenantUtc() + 600, 5000), 0u);
    ASSERT_EQ(ModifieFichierMaintenance(chemin, "SRV01", std::nullopt, 5000), 0u);
    TSignatureFichier apres;
    ASSERT_EQ(SignatureFichierMaintenance(chemin, apres), 0u);
    EXPECT_EQ(apres.Taille, avant.Taille);
    EXPECT_NE(apres, avant);
}

TEST(ModifieFichierMaintenance, GardeLesAutresEtRemplaceLeFichier)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    const int64_t maintenant = MaintenantUtc();
    const int64_t finA = maintenant + 3600, finC = maintenant + 7200, finN = maintenant + 600;

    // Missing: created with the one entry.
    ASSERT_EQ(ModifieFichierMaintenance(chemin, "NOUVEAU", finN, 5000), 0u);
    EXPECT_EQ(LitFichier(chemin), Ligne("NOUVEAU", finN));

    EcritFichier(chemin, Ligne("A", finA) + "B\t" + TexteInstantUtc(maintenant - 60) + "\n" + "ligne abimee\r\n" +
                             Ligne("c", maintenant + 60));
    const uint64_t identite = IdentiteFichier(chemin);
    ASSERT_EQ(ModifieFichierMaintenance(chemin, "C", finC, 5000), 0u);
    EXPECT_EQ(LitFichier(chemin), Ligne("A", finA) + "ligne abimee\r\n" + Ligne("C", finC));
    EXPECT_NE(IdentiteFichier(chemin), identite) << "written in place";
    EXPECT_EQ(Contenu(dossier), (std::set<std::string>{"maintenance.txt", "maintenance.txt.verrou"}));

    ASSERT_EQ(ModifieFichierMaintenance(chemin, "a", std::nullopt, 5000), 0u);
    const std::string reste = "ligne abimee\r\n" + Ligne("C", finC);
    EXPECT_EQ(LitFichier(chemin), reste);

    // Nothing that cannot be written reaches the file.
    const struct
    {
        const char *quoi;
        std::string serveur;
        std::optional<int64_t> fin;
    } refuses[] = {
        {"nom vide", "", finA},
        {"tabulation", "X\tY", finA},
        {"retour chariot", "X\r", std::nullopt},
        {"saut de ligne", "X\nY", finA},
        {"fin trop lointaine", "X", InstantUtcMax + 1},
    };
    for (const auto &r : refuses)
        EXPECT_EQ(ModifieFichierMaintenance(chemin, r.serveur, r.fin, 5000),
                  static_cast<uint32_t>(ERROR_INVALID_PARAMETER))
            << r.quoi;
    EXPECT_EQ(LitFichier(chemin), reste);
    EXPECT_EQ(Contenu(dossier), (std::set<std::string>{"maintenance.txt", "maintenance.txt.verrou"}));

    // A missing folder: nothing is made.
    EXPECT_EQ(ModifieFichierMaintenance(dossier.Fichier("absent\\maintenance.txt"), "X", finA, 5000),
              static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
}

TEST(ModifieFichierMaintenance, RemplaceSousUnLecteur)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    const int64_t fin = MaintenantUtc() + 3600;
    EcritFichier(chemin, Ligne("A", fin));
    // The console reading the file at that moment. Windows (and Wine) do not replace a file while it is open, even
    // shared for deletion: the replacement is tried again until the reader lets go, a second later here.
    THandleFichier lecteur;
    ASSERT_EQ(OuvreFichierMaintenance(chemin, lecteur), 0u);
    {
        const TLacheApres lache(lecteur, 1000);
        EXPECT_EQ(ModifieFichierMaintenance(chemin, "B", fin, 10000), 0u);
    }
    EXPECT_EQ(LitFichier(chemin), Ligne("A", fin) + Ligne("B", fin));
    EXPECT_EQ(Contenu(dossier), (std::set<std::string>{"maintenance.txt", "maintenance.txt.verrou"}));
}

TEST(ModifieFichierMaintenance, AttendLeVerrou)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    const int64_t fin = MaintenantUtc() + 3600;
    EcritFichier(chemin, Ligne("A", fin));

    // Held past the time given: the file is left as it was, and no new file beside it.
    {
        const THandleFichier verrou = TientVerrou(chemin);
        EXPECT_EQ(ModifieFichierMaintenance(chemin, "B", fin, 300), static_cast<uint32_t>(ERROR_TIMEOUT));
        EXPECT_EQ(ModifieFichierMaintenance(chemin, "B", std::nullopt, 0), static_cast<uint32_t>(ERROR_TIMEOUT));
    }
    EXPECT_EQ(LitFichier(chemin), Ligne("A", fin));
    EXPECT_EQ(Contenu(dossier), (std::set<std::string>{"maintenance.txt", "maintenance.txt.verrou"}));

    // Let go within the time given: the modification waits for it, then goes through.
    THandleFichier verrou = TientVerrou(chemin);
    const DWORD debut = GetTickCount();
    {
        const TLacheApres lache(verrou, 500);
        EXPECT_EQ(ModifieFichierMaintenance(chemin, "B", fin, 10000), 0u);
    }
    EXPECT_GE(GetTickCount() - debut, 500u - 16u);
    EXPECT_EQ(LitFichier(chemin), Ligne("A", fin) + Ligne("B", fin));
}

TEST(ModifieFichierMaintenance, UnProgrammeQuiNePartagePasEstAttenduPuisNomme)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    const int64_t fin = MaintenantUtc() + 3600;
    EcritFichier(chemin, Ligne("A", fin));
    {
        // A program that shows the file and shares it with readers only: it can be read but not replaced meanwhile.
        // When the time runs out, the reason is the last refusal of the replacement (Windows says 32, Wine 5), not
        // the time.
        TTientFichier tableur(chemin, true);
        ASSERT_TRUE(tableur.Tenu);
        const uint32_t code = ModifieFichierMaintenance(chemin, "B", fin, 300);
        EXPECT_TRUE(code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) << code;
        EXPECT_EQ(LitFichier(chemin), Ligne("A", fin));
        EXPECT_EQ(Contenu(dossier), (std::set<std::string>{"maintenance.txt", "maintenance.txt.verrou"}));
    }
    {
        // One that shares nothing: it cannot even be read; that is the reason given once the time has run out.
        const THandleFichier exclusif(
            CreateFileA(chemin.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(exclusif) << GetLastError();
        const DWORD debut = GetTickCount();
        EXPECT_EQ(ModifieFichierMaintenance(chemin, "B", fin, 300), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
        EXPECT_GE(GetTickCount() - debut, 300u - 32u);
        EXPECT_EQ(Contenu(dossier), (std::set<std::string>{"maintenance.txt", "maintenance.txt.verrou"}));
    }
    EXPECT_EQ(ModifieFichierMaintenance(chemin, "B", fin, 5000), 0u);
    EXPECT_EQ(LitFichier(chemin), Ligne("A", fin) + Ligne("B", fin));
}

// What Wine cannot show for real: a lock file the system refuses is a refusal, given at once and not waited for;
// a replacement refused or held for a moment is tried again, and when the time runs out its last reason is given.
TEST(ModifieFichierMaintenance, RefusDuVerrouOuDuRemplacement)
{
    const struct
    {
        const char *quoi;
        TFauxFichiers faux;
        uint32_t delaiMs;
        uint32_t attendu;
        int ouverturesVerrou; // tries of the lock
        int remplacements;    // tries of the replacement; -1: as many as the time allows, more than one
    } cas[] = {
        {"verrou refusé : tout de suite", {ERROR_ACCESS_DENIED, 0, 0}, 10000, ERROR_ACCESS_DENIED, 1, 0},
        {"remplacement refusé un moment", {0, ERROR_ACCESS_DENIED, 3}, 10000, 0, 1, 4},
        {"remplacement tenu un moment", {0, ERROR_SHARING_VIOLATION, 3}, 10000, 0, 1, 4},
        {"remplacement toujours refusé", {0, ERROR_ACCESS_DENIED, -1}, 300, ERROR_ACCESS_DENIED, 1, -1},
        {"remplacement toujours tenu", {0, ERROR_SHARING_VIOLATION, -1}, 300, ERROR_SHARING_VIOLATION, 1, -1},
        {"remplacement impossible : tout de suite", {0, ERROR_DISK_FULL, -1}, 10000, ERROR_DISK_FULL, 1, 1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.quoi);
        TDossierTemporaire dossier;
        const std::string chemin = dossier.Fichier("maintenance.txt");
        const int64_t fin = MaintenantUtc() + 3600;
        EcritFichier(chemin, Ligne("A", fin) + "abime\r\n");
        std::vector<TLigneMaintenanceIllisible> gardees{{9, TDefautLigneMaintenance::NomVide}};
        const DWORD debut = GetTickCount();
        uint32_t code = 0;
        {
            const TFichiersFaux faux(c.faux);
            code = ModifieFichierMaintenance(chemin, "B", fin, c.delaiMs, &gardees);
        }
        const DWORD ecoule = GetTickCount() - debut;
        EXPECT_EQ(code, c.attendu);
        EXPECT_EQ(Faux.OuverturesVerrou, c.ouverturesVerrou);
        if (c.remplacements >= 0) {
            EXPECT_EQ(Faux.Remplacements, c.remplacements);
        } else {
            EXPECT_GT(Faux.Remplacements, 1);
            EXPECT_GE(ecoule, c.delaiMs - 32u);
        }
        // Done, or the file as it was and nothing left beside it.
        EXPECT_EQ(LitFichier(chemin), Ligne("A", fin) + "abime\r\n" + (c.attendu == 0 ? Ligne("B", fin) : ""));
        if (c.attendu == 0) {
            ASSERT_EQ(gardees.size(), 1u);
            EXPECT_EQ(gardees[0].Numero, 2u);
        } else {
            EXPECT_TRUE(gardees.empty());
        }
        std::set<std::string> attendus{"maintenance.txt"};
        if (c.faux.RefusVerrou == 0)
            attendus.insert("maintenance.txt.verrou");
        EXPECT_EQ(Contenu(dossier), attendus);
    }
}

TEST(CheminMaintenanceParDefaut, DansLeDossierPersonnel)
{
    const std::string chemin = CheminMaintenanceParDefaut();
    const std::string nom = "\\VavovirudEzedivu-maintenance.txt";
    ASSERT_GT(chemin.size(), nom.size());
    EXPECT_EQ(chemin.substr(chemin.size() - nom.size()), nom);
    EXPECT_EQ(chemin.find("\\\\", 2), std::string::npos) << chemin;
}

// A service of this test's own name, never started, that the default file's choice is pointed at: the real name
// must never be installed in the prefix the other tests share.
class TServiceConsulte
{
  public:
    TServiceConsulte() : Nom("VavovirudEzedivu-essai-" + std::to_string(GetCurrentProcessId()))
    {
        Gestionnaire.reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        EXPECT_TRUE(Gestionnaire) << GetLastError();
        RemplaceNomServiceSurveillanceConsulte(Nom.c_str());
    }
    ~TServiceConsulte()
    {
        RemplaceNomServiceSurveillanceConsulte(nullptr);
        if (Service)
            DeleteService(Service.get());
    }
    TServiceConsulte(const TServiceConsulte &) = delete;
    TServiceConsulte &operator=(const TServiceConsulte &) = delete;
    void Installe()
    {
        Service.reset(CreateServiceA(Gestionnaire.get(), Nom.c_str(), Nom.c_str(), SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                     "\"C:\\absent\\VavovirudEzedivu.exe\" /service", nullptr, nullptr, nullptr,
                                     nullptr, nullptr));
        ASSERT_TRUE(Service) << GetLastError();
    }
    void Desactive()
    {
        ASSERT_TRUE(ChangeServiceConfigA(Service.get(), SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
            << GetLastError();
    }
    void Supprime()
    {
        ASSERT_TRUE(DeleteService(Service.get())) << GetLastError();
        Service.reset();
    }

  private:
    std::string Nom;
    THandleService Gestionnaire;
    THandleService Service;
};

TEST(CheminMaintenanceParDefaut, DansLeDossierDuServiceTantQuIlEstEnPlace)
{
    TDossierTemporaire dossier;
    TPersonnelPrete personnel(dossier.Chemin());
    const std::string personnelle = dossier.Fichier("VavovirudEzedivu-maintenance.txt");
    ASSERT_NE(DossierServiceSurveillance(), "");
    const std::string duService = DossierServiceSurveillance() + "\\VavovirudEzedivu-maintenance.txt";
    TServiceConsulte service;
    EXPECT_EQ(CheminMaintenanceParDefaut(), personnelle);
    service.Installe();
    EXPECT_EQ(CheminMaintenanceParDefaut(), duService);
    service.Desactive();
    EXPECT_EQ(CheminMaintenanceParDefaut(), personnelle);
    service.Supprime();
    EXPECT_EQ(CheminMaintenanceParDefaut(), personnelle);
}

// The tool itself, and its copy that lets a test see it at the lock (tests/env/EpieOutilMaintenance.cpp).
constexpr const char *Outil = "MaintenanceServeur.exe";
constexpr const char *OutilEpie = "MaintenanceServeurEpie.exe";

// MaintenanceServeur.exe run as a deploy script runs it, its output going to a file read once it has ended; it gets
// the test's environment with these variables added.
class TOutil
{
  public:
    explicit TOutil(const std::string &arguments, const char *programmeOutil = Outil,
                    const std::vector<std::pair<std::string, std::string>> &variables = {})
    {
        char dossierTemp[MAX_PATH]{};
        GetTempPathA(MAX_PATH, dossierTemp);
        char fichier[MAX_PATH]{};
        if (GetTempFileNameA(dossierTemp, "msv", 0, fichier) == 0)
            return;
        Sortie = fichier;
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        const THandleFichier sortie(CreateFileA(fichier, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (!sortie)
            return;
        char programme[MAX_PATH]{};
        GetModuleFileNameA(nullptr, programme, MAX_PATH);
        std::string ligne = programme;
        ligne = "\"" + ligne.substr(0, ligne.find_last_of('\\')) + "\\" + programmeOutil + "\" " + arguments;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = sortie.get();
        si.hStdError = sortie.get();
        PROCESS_INFORMATION pi{};
        for (const auto &[nom, valeur] : variables)
            SetEnvironmentVariableA(nom.c_str(), valeur.c_str());
        if (CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
            Info.Prend(pi);
        for (const auto &variable : variables)
            SetEnvironmentVariableA(variable.first.c_str(), nullptr);
    }
    ~TOutil()
    {
        if (Info.Processus && WaitForSingleObject(Info.Processus.get(), 0) != WAIT_OBJECT_0)
            TerminateProcess(Info.Processus.get(), 99);
        if (!Sortie.empty())
            DeleteFileA(Sortie.c_str());
    }
    TOutil(const TOutil &) = delete;
    TOutil &operator=(const TOutil &) = delete;

    [[nodiscard]] bool Lance() const noexcept { return Info.Processus.valide(); }
    [[nodiscard]] bool EnCours() const noexcept
    {
        return Info.Processus && WaitForSingleObject(Info.Processus.get(), 0) == WAIT_TIMEOUT;
    }
    // Its exit code once it has ended (0xFFFFFFFF when it did not within 60 s), and what it printed, in UTF-8.
    DWORD Fin(std::string &ecrit)
    {
        ecrit.clear();
        const DWORD code = AttendFin(Info, 60000);
        ecrit = TexteUtf8(LitFichier(Sortie));
        return code;
    }

  private:
    TInfoProcessus Info;
    std::string Sortie;
};

DWORD Lance(const std::string &arguments, std::string &ecrit)
{
    TOutil outil(arguments);
    if (!outil.Lance())
        return 0xFFFFFFFDu;
    return outil.Fin(ecrit);
}

TEST(MaintenanceServeur, ArgumentsRefuses)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    const std::string f = " \"" + chemin + "\"";
    const char *usage =
        "Usage : MaintenanceServeur <serveur> <minutes de 1 à 10080, 0 pour finir la maintenance> [fichier]\r\n";
    const std::string cas[] = {
        "",
        "SRV01",
        "SRV01 10081" + f,
        "SRV01 -1" + f,
        "SRV01 abc" + f,
        "SRV01 1.5" + f,
        "SRV01 +5" + f,
        "SRV01 \" 5\"" + f,
        "SRV01 \"\"" + f,
        "SRV01 99999999999999999999999" + f,
        "\"\" 5" + f,
        "\"SRV\t01\" 5" + f,
        "SRV01 5" + f + " en-trop",
    };
    for (const std::string &arguments : cas) {
        std::string ecrit;
        EXPECT_EQ(Lance(arguments, ecrit), 1u) << arguments;
        EXPECT_EQ(ecrit, usage) << arguments;
    }
    EXPECT_FALSE(Existe(chemin));
    // The largest count of minutes, leading zeros allowed.
    std::string ecrit;
    EXPECT_EQ(Lance("SRV01 10080" + f, ecrit), 0u) << ecrit;
    EXPECT_EQ(Lance("SRV02 0001" + f, ecrit), 0u) << ecrit;
    EXPECT_EQ(AnalyseMaintenance(LitFichier(chemin)).Entrees.size(), 2u);
}

TEST(MaintenanceServeur, MetEnMaintenancePuisFinit)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    const std::string f = " \"" + chemin + "\"";
    const int64_t avant = MaintenantUtc();
    std::string ecrit;
    ASSERT_EQ(Lance("SRV01 30" + f, ecrit), 0u) << ecrit;
    const int64_t apres = MaintenantUtc();
    const auto lecture = AnalyseMaintenance(LitFichier(chemin));
    ASSERT_EQ(lecture.Entrees.size(), 1u);
    const int64_t fin = lecture.Entrees[0].FinUtc;
    EXPECT_EQ(lecture.Entrees[0].Serveur, "SRV01");
    EXPECT_GE(fin, avant + 1800);
    EXPECT_LE(fin, apres + 1800);
    EXPECT_EQ(ecrit, "SRV01 en maintenance jusqu'au " + TexteInstantUtc(fin) + " (fichier " + chemin + ")\r\n");

    ASSERT_EQ(Lance("AUTRE 5" + f, ecrit), 0u) << ecrit;
    ASSERT_EQ(Lance("srv01 0" + f, ecrit), 0u) << ecrit;
    EXPECT_EQ(ecrit, "Fin de maintenance de srv01 (fichier " + chemin + ")\r\n");
    const auto reste = AnalyseMaintenance(LitFichier(chemin));
    ASSERT_EQ(reste.Entrees.size(), 1u);
    EXPECT_EQ(reste.Entrees[0].Serveur, "AUTRE");

    // Without a file: the one in the Personal folder, pointed at a folder of this test's own meanwhile.
    TPersonnelPrete personnel(dossier.Chemin());
    const std::string parDefaut = CheminMaintenanceParDefaut();
    ASSERT_EQ(parDefaut, dossier.Fichier("VavovirudEzedivu-maintenance.txt"));
    ASSERT_FALSE(parDefaut.empty());
    ASSERT_EQ(Lance("SRV-DEFAUT 5", ecrit), 0u) << ecrit;
    EXPECT_NE(ecrit.find("(fichier " + parDefaut + ")"), std::string::npos) << ecrit;
    EXPECT_TRUE(FinMaintenance(AnalyseMaintenance(LitFichier(parDefaut)).Entrees, "SRV-DEFAUT", MaintenantUtc()));
    ASSERT_EQ(Lance("SRV-DEFAUT 0", ecrit), 0u) << ecrit;
    EXPECT_FALSE(FinMaintenance(AnalyseMaintenance(LitFichier(parDefaut)).Entrees, "SRV-DEFAUT", MaintenantUtc()));
}

// Two deploy scripts at once. The first tool is kept holding the lock until the second one has been seen refused
// by it; then the first makes its change and the second makes its own on top of it.
TEST(MaintenanceServeur, DeuxOutilsChacunSonTour)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    const std::string f = " \"" + chemin + "\"";
    const TEvenement pris("outil_pris"), lache("outil_lache"), attend("outil_attend");
    TOutil premier("SRV01 30" + f, OutilEpie, {{"VE_EPIE_PRIS", pris.Nom()}, {"VE_EPIE_LACHE", lache.Nom()}});
    ASSERT_TRUE(premier.Lance());
    ASSERT_EQ(WaitForSingleObject(pris.get(), 30000), WAIT_OBJECT_0) << "le premier outil n'a pas pris le verrou";
    TOutil second("SRV02 30" + f, OutilEpie, {{"VE_EPIE_ATTEND", attend.Nom()}});
    ASSERT_TRUE(second.Lance());
    ASSERT_EQ(WaitForSingleObject(attend.get(), 30000), WAIT_OBJECT_0)
        << "le second outil n'a pas trouvé le verrou tenu";
    // Seen together at the lock: the first holds it, the second goes on waiting for it, nothing is written yet.
    EXPECT_TRUE(second.EnCours());
    EXPECT_FALSE(Existe(chemin));
    SetEvent(lache.get());
    std::string ecrit1, ecrit2;
    EXPECT_EQ(premier.Fin(ecrit1), 0u) << ecrit1;
    EXPECT_EQ(second.Fin(ecrit2), 0u) << ecrit2;
    // The second one read what the first one wrote: both entries, the second's last.
    const auto lecture = AnalyseMaintenance(LitFichier(chemin));
    ASSERT_EQ(lecture.Entrees.size(), 2u);
    EXPECT_EQ(lecture.Entrees[0].Serveur, "SRV01");
    EXPECT_EQ(lecture.Entrees[1].Serveur, "SRV02");
    EXPECT_TRUE(FinMaintenance(lecture.Entrees, "SRV01", MaintenantUtc()));
    EXPECT_TRUE(FinMaintenance(lecture.Entrees, "SRV02", MaintenantUtc()));
}

// A lock file the system refuses (here a folder in its place, which Wine refuses as Windows does): the tool says
// why at once, with the system's text and code, and changes nothing.
TEST(MaintenanceServeur, VerrouRefuseNommeSansAttendre)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    EcritFichier(chemin, Ligne("A", MaintenantUtc() + 3600));
    const std::string avant = LitFichier(chemin);
    ASSERT_TRUE(CreateDirectoryA(CheminVerrouMaintenance(chemin).c_str(), nullptr)) << GetLastError();
    std::string ecrit;
    EXPECT_EQ(Lance("SRV01 30 \"" + chemin + "\"", ecrit), 2u);
    std::string texte = TexteUtf8(TexteErreurSysteme(ERROR_ACCESS_DENIED));
    if (texte.empty())
        texte = "Erreur 5";
    EXPECT_EQ(ecrit, "Impossible de modifier le fichier " + chemin + " : " + texte + " (code 5)\r\n");
    EXPECT_EQ(LitFichier(chemin), avant);
    EXPECT_EQ(Contenu(dossier), (std::set<std::string>{"maintenance.txt", "maintenance.txt.verrou"}));
}

// Lines written by hand with a mistake stay as they are, in their place, and the tool names each one.
TEST(MaintenanceServeur, LignesIllisiblesGardeesEtNommees)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    const std::string f = " \"" + chemin + "\"";
    const int64_t fin = MaintenantUtc() + 3600;
    const std::string abimees[] = {"SRV03 2026-12-17T14:30:00Z\r\n", "SRV04\t2026-02-30T00:00:00Z\n"};
    EcritFichier(chemin, abimees[0] + Ligne("A", fin) + "\r\n" + abimees[1]);
    std::string ecrit;
    ASSERT_EQ(Lance("SRV01 30" + f, ecrit), 0u) << ecrit;
    const auto lecture = AnalyseMaintenance(LitFichier(chemin));
    ASSERT_EQ(lecture.Entrees.size(), 2u);
    const int64_t finSrv01 = lecture.Entrees[1].FinUtc;
    EXPECT_EQ(LitFichier(chemin), abimees[0] + Ligne("A", fin) + abimees[1] + Ligne("SRV01", finSrv01));
    EXPECT_EQ(ecrit, "SRV01 en maintenance jusqu'au " + TexteInstantUtc(finSrv01) + " (fichier " + chemin +
                         ")\r\n"
                         "Ligne 1 illisible gardée telle quelle : pas de tabulation entre le nom et la date\r\n"
                         "Ligne 3 illisible gardée telle quelle : date illisible (attendu AAAA-MM-JJTHH:MM:SSZ)\r\n");
    // Ending a maintenance keeps them too.
    ASSERT_EQ(Lance("A 0" + f, ecrit), 0u) << ecrit;
    EXPECT_EQ(LitFichier(chemin), abimees[0] + abimees[1] + Ligne("SRV01", finSrv01));
    EXPECT_EQ(ecrit, "Fin de maintenance de A (fichier " + chemin +
                         ")\r\n"
                         "Ligne 1 illisible gardée telle quelle : pas de tabulation entre le nom et la date\r\n"
                         "Ligne 2 illisible gardée telle quelle : date illisible (attendu AAAA-MM-JJTHH:MM:SSZ)\r\n");
}

// Takes a little over 10 s: the tool's own wait.
TEST(MaintenanceServeur, VerrouTenuTropLongtemps)
{
    TDossierTemporaire dossier;
    const std::string chemin = dossier.Fichier("maintenance.txt");
    EcritFichier(chemin, Ligne("A", MaintenantUtc() + 3600));
    const std::string avant = LitFichier(chemin);
    const THandleFichier verrou = TientVerrou(chemin);
    std::string ecrit;
    const DWORD debut = GetTickCount();
    EXPECT_EQ(Lance("SRV01 30 \"" + chemin + "\"", ecrit), 2u);
    EXPECT_GE(GetTickCount() - debut, 10000u - 16u);
    std::string texte = TexteUtf8(TexteErreurSysteme(ERROR_TIMEOUT));
    if (texte.empty())
        texte = "Erreur 1460";
    EXPECT_EQ(ecrit, "Impossible de modifier le fichier " + chemin + " : " + texte + " (code 1460)\r\n");
    EXPECT_EQ(LitFichier(chemin), avant);
    EXPECT_EQ(Contenu(dossier), (std::set<std::string>{"maintenance.txt", "maintenance.txt.verrou"}));
}
} // namespace
