#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "common/Horloge.h"
#include "common/Possede.h"
#include "common/Textes.h"
#include "env/FichierLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
constexpr const char *CleDossiers = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string LitPersonnel(bool &existe)
{
    TCleRegistre cle;
    existe = false;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, CleDossiers, 0, KEY_READ, cle.put()) != ERROR_SUCCESS)
        return {};
    char tampon[1024]{};
    DWORD taille = sizeof tampon - 1;
    if (::RegQueryValueExA(cle.get(), "Personal", nullptr, nullptr, reinterpret_cast<BYTE *>(tampon), &taille) !=
        ERROR_SUCCESS)
        return {};
    existe = true;
    return tampon;
}

void EcritPersonnel(const std::string &valeur)
{
    TCleRegistre cle;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, CleDossiers, 0, nullptr, 0, KEY_WRITE, nullptr, cle.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(cle.get(), "Personal", 0, REG_SZ, reinterpret_cast<const BYTE *>(valeur.c_str()),
                               static_cast<DWORD>(valeur.size() + 1)),
              ERROR_SUCCESS);
}

void SupprimeDossier(const std::string &dossier)
{
    WIN32_FIND_DATAA f{};
    const HANDLE h = ::FindFirstFileA((dossier + "\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string nom = f.cFileName;
            if (nom == "." || nom == "..")
                continue;
            if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                SupprimeDossier(dossier + "\\" + nom);
            else
                ::DeleteFileA((dossier + "\\" + nom).c_str());
        } while (::FindNextFileA(h, &f));
        ::FindClose(h);
    }
    ::RemoveDirectoryA(dossier.c_str());
}
} // namespace

std::string A(const char *utf8)
{
    return TexteAnsi(utf8);
}

bool PompeJusqua(const std::function<bool()> &condition, uint32_t delaiMs)
{
    const DWORD debut = ::GetTickCount();
    for (;;) {
        MSG msg{};
        // Bounded, so that a peer that floods the queue does not keep the condition from being looked at.
        for (const DWORD passe = ::GetTickCount();
             ::GetTickCount() - passe < 30 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);) {
            if (msg.message == WM_QUIT)
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (condition && condition())
            return true;
        if (::GetTickCount() - debut > delaiMs)
            return condition ? condition() : true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void Pompe(uint32_t dureeMs)
{
    PompeJusqua(nullptr, dureeMs);
}

TGardeCycle::TGardeCycle(uint32_t delaiMs, std::string quoi)
    : Fin(::CreateEventA(nullptr, TRUE, FALSE, nullptr)), Delai(delaiMs), Thread(::GetCurrentThreadId()),
      Quoi(std::move(quoi))
{
    Fil = ::CreateThread(nullptr, 0, &TGardeCycle::Veille, this, 0, nullptr);
}

TGardeCycle::~TGardeCycle()
{
    ::SetEvent(Fin);
    if (Fil) {
        ::WaitForSingleObject(Fil, INFINITE);
        ::CloseHandle(Fil);
    }
    ::CloseHandle(Fin);
}

DWORD WINAPI TGardeCycle::Veille(void *garde)
{
    auto *g = static_cast<TGardeCycle *>(garde);
    if (::WaitForSingleObject(g->Fin, g->Delai) != WAIT_TIMEOUT)
        return 0;
    ADD_FAILURE() << g->Quoi << " : pas fini en " << g->Delai << " ms";
    ::PostThreadMessageA(g->Thread, WM_QUIT, 0, 0);
    if (::WaitForSingleObject(g->Fin, 30000) != WAIT_TIMEOUT)
        return 0;
    std::fprintf(stderr, "%s : toujours pas fini, aucun message n'est plus traite ; le programme de test s'arrete\n",
                 g->Quoi.c_str());
    std::fflush(stderr);
    ::ExitProcess(3);
}

std::string LitFichier(const std::string &chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void EcritFichier(const std::string &chemin, const std::string &contenu)
{
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << contenu;
}

bool FichierPresent(const std::string &chemin)
{
    return ::GetFileAttributesA(chemin.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> LignesCrLf(const std::string &texte)
{
    std::vector<std::string> lignes;
    size_t debut = 0;
    while (debut < texte.size()) {
        size_t fin = texte.find("\r\n", debut);
        if (fin == std::string::npos)
            fin = texte.size();
        lignes.push_back(texte.substr(debut, fin - debut));
        debut = fin + 2;
    }
    return lignes;
}

std::string TexteDomaines(const std::vector<std::string> &serveurs)
{
    std::string texte = "<?xml version=\"1.0\"?>\r\n<Servers>\r\n";
    for (const std::string &s : serveurs)
        texte += "  <Server Name=\"" + s + "\" />\r\n";
    return texte + "</Servers>\r\n";
}

void TFixtureFenetre::SetUp()
{
    char temp[MAX_PATH]{};
    ::GetTempPathA(sizeof temp, temp);
    static int numero = 0;
    Dossier =
        std::string(temp) + "vefenetre" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++numero);
    SupprimeDossier(Dossier);
    ASSERT_TRUE(::CreateDirectoryA(Dossier.c_str(), nullptr));
    PersonnelAvant = LitPersonnel(PersonnelExistait);
    EcritPersonnel(Dossier);
    // What a fresh process starts with; the log writer's line counter keeps the value it started with.
    FichierLog.clear();
    NomProgramme.clear();
    CompteurAvant = CompteurEcritures;
    RedemarrageActif = false;
    CycleEnCours = false;
}

void TFixtureFenetre::TearDown()
{
    Form.reset();
    Pompe(0);
    RemplaceSourceDateHeure(nullptr);
    RemplaceSourceTicks(nullptr);
    RemplaceSourceTicksMonotones(nullptr);
    if (PersonnelExistait)
        EcritPersonnel(PersonnelAvant);
    FichierLog.clear();
    CompteurEcritures = CompteurAvant;
    SupprimeDossier(Dossier);
}

// A window that goes posts a quit request, which the queue hands out only once it holds nothing else: a test that
// did not wait that long must not leave it to end the next window's first cycle.
void OublieQuitter()
{
    MSG m;
    while (::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TForm1 &TFixtureFenetre::Ouvre(std::vector<std::string> arguments, uint32_t pompeMs)
{
    OublieQuitter();
    Form = std::make_unique<TForm1>(std::move(arguments));
    // Hidden: without a window manager, Wine waits 2 s for a shown window to be unmapped when it goes.
    EXPECT_EQ(Form->Cree(SW_HIDE), 0u);
    if (pompeMs > 0)
        Pompe(pompeMs);
    return *Form;
}

TForm1 &TFixtureFenetre::OuvreEtAttendPremierCycle(std::vector<std::string> arguments, uint32_t delaiMs)
{
    TForm1 &f = Ouvre(std::move(arguments), 0);
    f.Surveillance->TimerDog.Arrete();
    const TGardeCycle garde(delaiMs + 20000, "le premier cycle");
    EXPECT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, delaiMs));
    return f;
}

void TFixtureFenetre::Cycle(uint32_t delaiMs)
{
    const TGardeCycle garde(delaiMs, "un cycle");
    Form->Surveillance->TimerDogTimer();
}

void TFixtureFenetre::Ferme()
{
    ::PostMessageA(Form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PompeJusqua([this] { return Form->Handle() == nullptr; }, 5000));
    OublieQuitter();
}

std::string TFixtureFenetre::EcritDomaines(const std::vector<std::string> &serveurs)
{
    const std::string chemin = Dossier + "\\Domaines.xml";
    EcritFichier(chemin, TexteDomaines(serveurs));
    return chemin;
}

void TFixtureFenetre::DefinitPersonnel(const std::string &dossier)
{
    EcritPersonnel(dossier);
}

namespace {
TDateHeure HeureFigee = 0;
TDateHeure LitHeureFigee()
{
    return HeureFigee;
}
// Far from 0, so that no reading of the test is ever taken for one ahead of a start.
constexpr uint64_t TicksFigesDepart = 1000000000;
uint64_t TicksFiges = TicksFigesDepart;
uint64_t LitTicksFiges()
{
    return TicksFiges;
}
} // namespace

void TFixtureFenetre::FigeHorloge(TDateHeure heure)
{
    HeureFigee = heure;
    TicksFiges = TicksFigesDepart;
    RemplaceSourceDateHeure(&LitHeureFigee);
    RemplaceSourceTicksMonotones(&LitTicksFiges);
}

void TFixtureFenetre::AvanceHorloge(double secondes)
{
    HeureFigee += secondes / 86400.0;
    TicksFiges += static_cast<uint64_t>(std::llround(secondes * 1000));
}

void TFixtureFenetre::DecaleHorlogeLocale(double secondes)
{
    HeureFigee += secondes / 86400.0;
}

std::vector<std::string> TFixtureFenetre::LignesJournal() const
{
    return Form->Memo1.Lignes();
}

std::vector<std::string> TFixtureFenetre::LignesCycle() const
{
    std::vector<std::string> l = LignesJournal();
    l.erase(l.begin(), l.begin() + std::min<size_t>(2, l.size()));
    return l;
}

std::vector<std::string> TFixtureFenetre::LignesLog() const
{
    return LignesCrLf(LitFichier(Log()));
}
