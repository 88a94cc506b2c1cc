#pragma once
// What the console window tests share: a scratch folder that the user's Personal folder points to while the
// test runs, the server list file, the window created in this process with a chosen command line, and a
// message pump.
#include "app/FVavovirudEzedivu.h"
#include "common/DateHeure.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Dispatches this thread's messages until the condition holds or the time is up; the condition's last value.
// A quit request taken from the queue is dropped: in tests only a closing window posts one.
bool PompeJusqua(const std::function<bool()> &condition, uint32_t delaiMs);
// Dispatches messages for the given time.
void Pompe(uint32_t dureeMs);
// Takes a pending quit request off the queue: a window that goes posts one, which the queue hands out only once it
// holds nothing else.
void OublieQuitter();

// Bounds a wait of the test's own that runs the window's cycle on this thread (PompeJusqua dispatching its start
// message, or a direct call): a cycle that never returns would otherwise hold the test until the whole program is
// killed, with no message and the later tests not run. When delaiMs pass before the guard is gone, the test fails
// with `quoi`, and a quit request asks every wait of the cycle to end; a cycle stuck where no message is handled
// ends the program, with the message.
class TGardeCycle
{
  public:
    TGardeCycle(uint32_t delaiMs, std::string quoi);
    ~TGardeCycle();
    TGardeCycle(const TGardeCycle &) = delete;
    TGardeCycle &operator=(const TGardeCycle &) = delete;

  private:
    HANDLE Fin = nullptr;
    HANDLE Fil = nullptr;
    DWORD Delai;
    DWORD Thread;
    std::string Quoi;
    static DWORD WINAPI Veille(void *garde);
};

// Whole file as bytes; empty when missing.
std::string LitFichier(const std::string &chemin);
void EcritFichier(const std::string &chemin, const std::string &contenu);
[[nodiscard]] bool FichierPresent(const std::string &chemin);
// Lines of a text, CR LF separated, the last one without a break included.
std::vector<std::string> LignesCrLf(const std::string &texte);

// A server list file naming these servers.
std::string TexteDomaines(const std::vector<std::string> &serveurs);

class TFixtureFenetre : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window with these arguments, then dispatches messages for pompeMs (0: none, so the start
    // message and its first cycle are still waiting in the queue).
    TForm1 &Ouvre(std::vector<std::string> arguments, uint32_t pompeMs = 200);
    // Opens the window with these arguments and waits for the end of its first cycle, bounded (TGardeCycle). The
    // window's timer is stopped first: the tests run every later cycle themselves.
    TForm1 &OuvreEtAttendPremierCycle(std::vector<std::string> arguments, uint32_t delaiMs = 40000);
    // One cycle run by the test, bounded as the first one.
    void Cycle(uint32_t delaiMs = 60000);
    // Asks the window to close as the user would and waits until it is gone.
    void Ferme();
    // The server list file in the scratch folder.
    std::string EcritDomaines(const std::vector<std::string> &serveurs);
    // Points the Personal folder at another place ("" leaves it empty) until the end of the test.
    void DefinitPersonnel(const std::string &dossier);
    // The monitors' clocks held by the test until its end: the local date-time set at heure and the monotonic clock
    // that measures durations, both then moved on by hand together.
    static void FigeHorloge(TDateHeure heure);
    static void AvanceHorloge(double secondes);
    // The local clock alone jumps (summer time, a clock set by hand or by the time service): no time passes.
    static void DecaleHorlogeLocale(double secondes);

    std::string Log() const { return Dossier + "\\VavovirudEzedivu.log"; }
    std::string Selection() const { return Dossier + "\\VavovirudEzedivu.dat"; }
    std::vector<std::string> LignesJournal() const;
    // Journal lines after the two start-up lines.
    std::vector<std::string> LignesCycle() const;
    std::vector<std::string> LignesLog() const;

    std::string Dossier; // scratch folder, also the Personal folder of the test
    std::unique_ptr<TForm1> Form;

  private:
    std::string PersonnelAvant;
    bool PersonnelExistait = false;
    uint32_t CompteurAvant = 0;
};

// A ANSI text from a UTF-8 literal, shorter to read in expectations.
std::string A(const char *utf8);
