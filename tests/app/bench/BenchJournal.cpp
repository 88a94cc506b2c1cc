// Figures of the journal's two outlets, printed, never asserted:
//   the pane: one line against a block of 1000 lines appended to a pane of about 400000 characters, the same lines
//   one at a time, and an append that first cuts the oldest quarter away;
//   the log file: 1000 lines one at a time against one batch, far from the cut and across it.
#include "common/Possede.h"
#include "env/CoupeLog.h"
#include "env/FichierLog.h"
#include "platform/UiMemo.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
double Maintenant()
{
    LARGE_INTEGER frequence{}, t{};
    ::QueryPerformanceFrequency(&frequence);
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequence.QuadPart);
}

// Paints what the appends invalidated.
double Peint(HWND fenetre)
{
    const double debut = Maintenant();
    ::UpdateWindow(fenetre);
    MSG msg{};
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    return Maintenant() - debut;
}

// Journal lines as a mass outage writes them, about 84 characters each.
std::vector<std::string> Lignes(int premier, int n)
{
    std::vector<std::string> lignes;
    for (int i = premier; i < premier + n; ++i) {
        char ligne[128];
        std::snprintf(ligne, sizeof ligne, "14:07:09 [serveur-%05d.domaine.local] Erreur 10061 : connexion refusee", i);
        lignes.push_back(ligne);
    }
    return lignes;
}

// A pane on a window of its own holding at least `caracteres` characters of such lines.
struct TVolet
{
    TFenetre Parent;
    TUiMemo Memo;

    explicit TVolet(size_t caracteres)
    {
        Parent.reset(::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 920, 260, nullptr,
                                       nullptr, ::GetModuleHandleA(nullptr), nullptr));
        (void)Memo.Cree(Parent.get(), 1, 6, 0, 890, 183);
        std::vector<std::string> lignes;
        size_t total = 0;
        for (int i = 0; total < caracteres; ++i) {
            lignes.push_back(Lignes(i, 1).front());
            total += lignes.back().size() + 2;
        }
        Memo.AjouteLignes(lignes);
        Peint(Parent.get());
    }
    size_t Longueur() const { return Memo.Texte().size(); }
};

void Volet()
{
    std::printf("== volet du journal (TUiMemo), deja ~400000 caracteres\n");
    for (int essai = 1; essai <= 3; ++essai) {
        TVolet v(400000);
        const std::vector<std::string> une = Lignes(900000, 1);
        double debut = Maintenant();
        v.Memo.AjouteLignes(une);
        const double tempsUne = Maintenant() - debut;
        const double peintureUne = Peint(v.Parent.get());
        const std::vector<std::string> mille = Lignes(100000, 1000);
        debut = Maintenant();
        v.Memo.AjouteLignes(mille);
        const double tempsMille = Maintenant() - debut;
        const double peintureMille = Peint(v.Parent.get());
        const std::vector<std::string> cinquante = Lignes(200000, 50);
        debut = Maintenant();
        for (const std::string &ligne : cinquante)
            v.Memo.AjouteLigne(ligne);
        const double tempsCinquante = Maintenant() - debut;
        std::printf("essai %d: 1 ligne %.1f ms (+%.1f peinture); bloc de 1000 lignes %.1f ms (+%.1f peinture); "
                    "50 lignes une a une %.1f ms, %.1f ms la ligne; %zu caracteres\n",
                    essai, tempsUne, peintureUne, tempsMille, peintureMille, tempsCinquante, tempsCinquante / 50,
                    v.Longueur());
    }
    for (int essai = 1; essai <= 3; ++essai) {
        // Just under the bound: the next line first cuts the oldest quarter away.
        TVolet v(TUiMemo::LimiteCaracteres - 200);
        const size_t avant = v.Longueur();
        const std::vector<std::string> une = Lignes(900000, 1);
        double debut = Maintenant();
        v.Memo.AjouteLignes(une);
        const double tempsSans = Maintenant() - debut;
        Peint(v.Parent.get());
        const std::vector<std::string> autre = Lignes(900001, 3);
        debut = Maintenant();
        v.Memo.AjouteLignes(autre);
        const double tempsAvec = Maintenant() - debut;
        const double peinture = Peint(v.Parent.get());
        std::printf("essai %d: 1 ligne a %zu caracteres %.1f ms; 3 lignes qui passent la borne: coupe et ajout "
                    "%.1f ms (+%.1f peinture), reste %zu caracteres\n",
                    essai, avant, tempsSans, tempsAvec, peinture, v.Longueur());
    }
    for (int essai = 1; essai <= 3; ++essai) {
        // The cut alone, as the pane does it: the control finds the line start, then the head goes.
        TVolet v(TUiMemo::LimiteCaracteres - 200);
        const HWND h = v.Memo.Handle();
        const size_t longueur = v.Longueur();
        const size_t position = longueur - TUiMemo::ResteApresCoupe;
        double debut = Maintenant();
        const LRESULT ligne = ::SendMessageA(h, EM_LINEFROMCHAR, position, 0);
        const LRESULT coupe = ::SendMessageA(h, EM_LINEINDEX, static_cast<WPARAM>(ligne + 1), 0);
        const double tempsRecherche = Maintenant() - debut;
        // The other way to find it: read the text and search it.
        debut = Maintenant();
        const std::string texte = v.Memo.Texte();
        const size_t trouve = texte.find("\r\n", position - 2) + 2;
        const double tempsLecture = Maintenant() - debut;
        debut = Maintenant();
        ::SendMessageA(h, EM_SETSEL, 0, coupe);
        ::SendMessageA(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        const double tempsCoupe = Maintenant() - debut;
        const double peinture = Peint(v.Parent.get());
        std::printf("essai %d: coupe seule de %ld caracteres sur %zu: debut de ligne donne par le controle en %.3f ms "
                    "(texte lu et cherche: %.3f ms, %s), tete retiree en %.1f ms (+%.1f peinture)\n",
                    essai, static_cast<long>(coupe), longueur, tempsRecherche, tempsLecture,
                    trouve == static_cast<size_t>(coupe) ? "meme position" : "AUTRE POSITION", tempsCoupe, peinture);
    }
}

void Log()
{
    std::printf("== fichier log, 1000 lignes\n");
    char temp[MAX_PATH]{};
    ::GetTempPathA(sizeof temp, temp);
    FichierLog = std::string(temp) + "bench_journal_" + std::to_string(::GetCurrentProcessId()) + ".log";
    const std::vector<std::string> mille = Lignes(0, 1000);
    for (const uint64_t depart : {uint64_t{0}, TailleCoupeLog - 1000}) {
        for (int essai = 1; essai <= 3; ++essai) {
            double temps[2] = {};
            for (int enLot = 0; enLot < 2; ++enLot) {
                {
                    THandleFichier f(::CreateFileA(FichierLog.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
                    std::string contenu;
                    while (contenu.size() < depart)
                        contenu += std::string(98, 'z') + "\r\n";
                    DWORD ecrits = 0;
                    ::WriteFile(f.get(), contenu.data(), static_cast<DWORD>(contenu.size()), &ecrits, nullptr);
                }
                CompteurEcritures = 0;
                const double debut = Maintenant();
                if (enLot) {
                    EcritLignesLog(mille);
                } else {
                    for (const std::string &ligne : mille)
                        EcritLog(ligne);
                }
                temps[enLot] = Maintenant() - debut;
            }
            std::printf("essai %d, fichier de %llu octets: une a une %.1f ms, en un lot %.1f ms\n", essai,
                        static_cast<unsigned long long>(depart), temps[0], temps[1]);
        }
    }
    ::DeleteFileA(FichierLog.c_str());
}
} // namespace

int main()
{
    Volet();
    Log();
    return 0;
}
