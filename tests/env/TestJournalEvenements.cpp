// The event log reporter through its seam (Wine's event log stores nothing), and the source's registration in
// Wine's real registry under a source name of its own.
#include "common/Possede.h"
#include "common/Textes.h"
#include "env/JournalEvenements.h"
#include "env/RecherchesSysteme.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {
// One report call as the fake received it. Texte is a copy, because the caller's strings need only
// live as long as the call.
struct TRapport
{
    HANDLE Source;
    WORD Type;
    WORD Categorie;
    DWORD Id;
    WORD NombreTextes;
    std::string Texte;
};

// What the fake event log saw, shared with the worker thread.
struct TJournalFactice
{
    std::mutex Verrou;
    std::vector<std::string> Sources; // each RegisterEventSourceA: server (empty for none) and source
    std::vector<TRapport> Rapports;
    std::vector<HANDLE> Fermes;
    // How many of the next registrations fail; each refusal takes one off, and at 0 they succeed.
    int RefusAVenir = 0;
    // Manual reset and unset at first: the first report sets it and it stays set, so a test can
    // wait on it even after the report has begun.
    THandle Entre{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    // Manual reset but set from the start, so reports pass straight through until a test resets it
    // to make the log hang.
    THandle Libere{CreateEventA(nullptr, TRUE, TRUE, nullptr)};
};
// The fakes are plain function pointers with no context argument, so they reach the current test's
// records through this global. It must stay non-null as long as the worker can still call them.
TJournalFactice *Factice = nullptr;
// A non-null marker with no system object behind it; it is only handed out, recorded and compared.
HANDLE const SourceFactice = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5A5A));

HANDLE WINAPI Enregistre(LPCSTR serveur, LPCSTR source)
{
    std::lock_guard<std::mutex> garde(Factice->Verrou);
    // Recorded before the refusal is decided, so Sources counts attempts, not successes.
    Factice->Sources.push_back(std::string(serveur ? serveur : "") + "|" + source);
    if (Factice->RefusAVenir > 0) {
        --Factice->RefusAVenir;
        return nullptr;
    }
    return SourceFactice;
}
BOOL WINAPI Rapporte(HANDLE source, WORD type, WORD categorie, DWORD id, PSID, WORD nombre, DWORD, LPCSTR *textes,
                     LPVOID)
{
    {
        // The lock covers only the recording. Held across the wait below, it would block every
        // other user of the records while the log hangs. A held report is therefore already in
        // Rapports.
        std::lock_guard<std::mutex> garde(Factice->Verrou);
        Factice->Rapports.push_back({source, type, categorie, id, nombre, nombre > 0 ? textes[0] : ""});
    }
    // An event log that hangs, for as long as the test wants.
    SetEvent(Factice->Entre.get());
    WaitForSingleObject(Factice->Libere.get(), INFINITE);
    return TRUE;
}
BOOL WINAPI Desenregistre(HANDLE source)
{
    std::lock_guard<std::mutex> garde(Factice->Verrou);
    Factice->Fermes.push_back(source);
    return TRUE;
}
const TFonctionsEvenements FonctionsFactices{&Enregistre, &Rapporte, &Desenregistre};

class JournalEvenementsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Factice = &Journal;
        RemplaceFonctionsEvenements(&FonctionsFactices);
    }
    void TearDown() override
    {
        // The order matters. A test that stopped early may have left the worker held inside
        // Rapporte, so it is released first, then TermineEvenements waits for the pending lines.
        // Only after that are the fake functions and the global taken away, since a late call
        // would go through a null Factice.
        SetEvent(Journal.Libere.get());
        EXPECT_EQ(TermineEvenements(60000), 0u);
        RemplaceFonctionsEvenements(nullptr);
        Factice = nullptr;
    }
    TJournalFactice Journal;
};

TEST_F(JournalEvenementsTest, ChaqueGenreAvecSonTypeEtSonIdUneSourceOuverteUneFois)
{
    const struct
    {
        TGenreEvenement Genre;
        std::string Ligne;
        WORD Type;
        DWORD Id;
    } cas[] = {
        {TGenreEvenement::DebutSurveillance, TexteAnsi("Début de la surveillance : 05/03/2024 14:07:09"),
         EVENTLOG_INFORMATION_TYPE, 100},
        {TGenreEvenement::PremiereErreur,
         TexteAnsi("SRV-01    [05/03/2024 14:07:09] Erreur n°10061 : Connexion refusée"), EVENTLOG_ERROR_TYPE, 200},
        {TGenreEvenement::TentativeRedemarrage,
         TexteAnsi("SRV-01    [05/03/2024 14:09:19] Tente le redémarrage du service"), EVENTLOG_WARNING_TYPE, 201},
        {TGenreEvenement::ErreurRedemarrage,
         TexteAnsi("SRV-01    [05/03/2024 14:09:29] Erreur en redémarrant le service 1053"), EVENTLOG_ERROR_TYPE, 203},
        {TGenreEvenement::ServiceRedemarre, TexteAnsi("SRV-01    [05/03/2024 14:12:29] Service redémarré"),
         EVENTLOG_INFORMATION_TYPE, 202},
        {TGenreEvenement::ServiceOk, "SRV-01    [05/03/2024 14:12:39] Service Ok", EVENTLOG_INFORMATION_TYPE, 204},
        {TGenreEvenement::SuspensionRedemarrages,
         TexteAnsi("Redémarrages suspendus : 12 serveur(s) en erreur sur 20 surveillé(s) (60 %)"),
         EVENTLOG_WARNING_TYPE, 205},
        {TGenreEvenement::RepriseRedemarrages,
         TexteAnsi("Redémarrages repris : 1 serveur(s) en erreur sur 20 surveillé(s) (5 %)"),
         EVENTLOG_INFORMATION_TYPE, 206},
        {TGenreEvenement::AbandonRedemarrage,
         TexteAnsi("SRV-01    [05/03/2024 15:00:00] Redémarrage abandonné après 3 tentative(s)"),
         EVENTLOG_WARNING_TYPE, 207},
        {TGenreEvenement::DebutMaintenance,
         TexteAnsi("SRV-02    [05/03/2024 15:00:00] Maintenance jusqu'au 05/03/2024 16:00:00"),
         EVENTLOG_INFORMATION_TYPE, 208},
        {TGenreEvenement::FinMaintenance, "SRV-02    [05/03/2024 16:00:09] Fin de maintenance",
         EVENTLOG_INFORMATION_TYPE, 209},
        {TGenreEvenement::FinSurveillance, TexteAnsi("Fin de la surveillance : 05/03/2024 18:00:00"),
         EVENTLOG_INFORMATION_TYPE, 101},
    };
    for (const auto &c : cas)
        SignaleEvenement(c.Genre, c.Ligne);
    // Stops the test on failure, since the records compared below are complete only when the
    // pending lines have been handled.
    ASSERT_EQ(TermineEvenements(60000), 0u);

    std::lock_guard<std::mutex> garde(Journal.Verrou);
    // Nothing before the bar means a null or empty server name, the local machine. A single entry
    // for twelve lines shows that the handle is kept from one line to the next.
    EXPECT_EQ(Journal.Sources, std::vector<std::string>{"|VavovirudEzedivu"});
    ASSERT_EQ(Journal.Rapports.size(), std::size(cas));
    for (size_t i = 0; i < std::size(cas); ++i) {
        const TRapport &r = Journal.Rapports[i];
        EXPECT_EQ(r.Type, cas[i].Type) << i;
        EXPECT_EQ(r.Id, cas[i].Id) << i;
        EXPECT_EQ(r.Texte, cas[i].Ligne) << i;
        EXPECT_EQ(r.Source, SourceFactice) << i;
        EXPECT_EQ(r.Categorie, 0) << i;
        EXPECT_EQ(r.NombreTextes, 1) << i;
    }
    // Closed once everything is in; a later line opens it again.
    EXPECT_EQ(Journal.Fermes, std::vector<HANDLE>{SourceFactice});
}

TEST_F(JournalEvenementsTest, SourceRefuseeLaLigneSuivanteEssaieDeNouveau)
{
    // The first line meets the refusal and is dropped without a report or a second try. The next
    // one registers afresh and goes through: two attempts, one report.
    Journal.RefusAVenir = 1;
    SignaleEvenement(TGenreEvenement::PremiereErreur, "perdue");
    SignaleEvenement(TGenreEvenement::ServiceOk, "rapportee");
    ASSERT_EQ(TermineEvenements(60000), 0u);
    std::lock_guard<std::mutex> garde(Journal.Verrou);
    EXPECT_EQ(Journal.Sources.size(), 2u);
    ASSERT_EQ(Journal.Rapports.size(), 1u);
    EXPECT_EQ(Journal.Rapports[0].Texte, "rapportee");
    EXPECT_EQ(Journal.Rapports[0].Id, 204u);
}

TEST_F(JournalEvenementsTest, JournalQuiNeRepondPlusNeRetientPasLAppelant)
{
    // The count may already include losses from tests run earlier in the same process, so only the
    // difference is checked.
    const uint32_t perduesAvant = EvenementsPerdus();
    ResetEvent(Journal.Libere.get());
    SignaleEvenement(TGenreEvenement::PremiereErreur, "bloquee");
    // Once the worker is inside the fake, its line has left the queue and the whole capacity is
    // free. Without this wait "bloquee" could still hold a place and one more line would be lost
    // than the 100 expected.
    ASSERT_EQ(WaitForSingleObject(Journal.Entre.get(), 30000), WAIT_OBJECT_0);
    // The worker hangs in the event log: the lines queue up to the bound, the rest are dropped, nobody waits.
    const size_t envoyees = CapaciteEvenements + 100;
    for (size_t i = 0; i < envoyees; ++i)
        SignaleEvenement(TGenreEvenement::ServiceOk, "ligne " + std::to_string(i));
    EXPECT_EQ(TermineEvenements(200), static_cast<uint32_t>(ERROR_TIMEOUT));
    // The console reports the dropped lines at the close.
    EXPECT_EQ(EvenementsPerdus(), perduesAvant + 100);

    SetEvent(Journal.Libere.get());
    ASSERT_EQ(TermineEvenements(60000), 0u);
    std::lock_guard<std::mutex> garde(Journal.Verrou);
    ASSERT_EQ(Journal.Rapports.size(), 1 + CapaciteEvenements);
    EXPECT_EQ(Journal.Rapports[0].Texte, "bloquee");
    EXPECT_EQ(Journal.Rapports[1].Texte, "ligne 0");
    EXPECT_EQ(Journal.Rapports.back().Texte, "ligne " + std::to_string(CapaciteEvenements - 1));
}

// The registration, for real, under a source name of this test's own so that the program's is never touched.
class EnregistreSourceTest : public ::testing::Test
{
  protected:
    // The result is ignored because the key is normally absent here; deleting it first clears what
    // an interrupted run may have left.
    void SetUp() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, Cle.c_str()); }
    void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, Cle.c_str()); }

    static void Ecrit(const std::string &fichier, DWORD type, DWORD types)
    {
        TCleRegistre cle;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, Cle.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, cle.put(), nullptr),
            ERROR_SUCCESS);
        // The size includes the terminating null, which the registry expects to be stored with
        // string values.
        ASSERT_EQ(RegSetValueExA(cle.get(), "EventMessageFile", 0, type,
                                 reinterpret_cast<const BYTE *>(fichier.c_str()),
                                 static_cast<DWORD>(fichier.size() + 1)),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(cle.get(), "TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&types),
                                 sizeof types),
                  ERROR_SUCCESS);
    }
    // The message file as stored and its type, then TypesSupported.
    static void Lit(std::string &fichier, DWORD &type, DWORD &types)
    {
        char tampon[MAX_PATH * 2]{};
        DWORD taille = sizeof tampon;
        type = REG_NONE;
        fichier.clear();
        // RRF_NOEXPAND returns the text as stored. With expansion, a path written with
        // %VE_DOSSIER_ESSAI% would read back as the full folder and could not be compared with
        // what was written. A failed read leaves fichier empty.
        if (RegGetValueA(HKEY_LOCAL_MACHINE, Cle.c_str(), "EventMessageFile", RRF_RT_ANY | RRF_NOEXPAND, &type, tampon,
                         &taille) == ERROR_SUCCESS)
            fichier = tampon;
        // The previous call replaced the size with the number of bytes it read, so it is set again
        // for the DWORD.
        taille = sizeof types;
        types = 0;
        EXPECT_EQ(
            RegGetValueA(HKEY_LOCAL_MACHINE, Cle.c_str(), "TypesSupported", RRF_RT_REG_DWORD, nullptr, &types, &taille),
            ERROR_SUCCESS);
    }

    static inline const std::string Source = "VavovirudEzedivuEssai";
    // Built from Source, which must stay declared above it: these statics are initialised in order
    // of definition.
    static inline const std::string Cle = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + Source;
    const std::string Programme = CheminProgramme();
};

TEST_F(EnregistreSourceTest, CreeeQuandAbsenteRecriteQuandElleNommeUnAutreFichier)
{
    ASSERT_FALSE(Programme.empty());
    std::string fichier;
    DWORD type = 0;
    DWORD types = 0;
    const auto verifieEnregistree = [&](const char *quoi) {
        Lit(fichier, type, types);
        EXPECT_EQ(fichier, Programme) << quoi;
        EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ)) << quoi;
        // The sum of the error (1), warning (2) and information (4) type bits, the three types
        // that the reported lines use.
        EXPECT_EQ(types, 7u) << quoi;
    };

    EXPECT_EQ(EnregistreSource(Source), 0u);
    verifieEnregistree("absente");

    // Both values differ from the expected ones, the types being 1 and not 7, so the check proves
    // that both were rewritten.
    Ecrit("C:\\Autre\\Programme.exe", REG_EXPAND_SZ, 1);
    EXPECT_EQ(EnregistreSource(Source), 0u);
    verifieEnregistree("autre fichier");

    // Another copy of the program in this folder is another file too.
    Ecrit(Programme.substr(0, Programme.find_last_of('\\') + 1) + "VavovirudEzedivu.exe", REG_SZ, 7);
    EXPECT_EQ(EnregistreSource(Source), 0u);
    verifieEnregistree("copie voisine");
}

TEST_F(EnregistreSourceTest, LaisseeQuandElleNommeDejaCeProgramme)
{
    ASSERT_FALSE(Programme.empty());
    // Windows compares file names without regard to case, so the same path in capitals must count
    // as this program. Only ASCII letters are changed.
    std::string majuscules = Programme;
    for (char &c : majuscules)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const size_t separateur = Programme.find_last_of('\\');
    ASSERT_TRUE(SetEnvironmentVariableA("VE_DOSSIER_ESSAI", Programme.substr(0, separateur).c_str()));
    // The cut keeps the backslash in the second part: C:\Dir\P.exe gives the variable C:\Dir and
    // the text %VE_DOSSIER_ESSAI%\P.exe, which names the same file once expanded.
    const std::string avecVariable = "%VE_DOSSIER_ESSAI%" + Programme.substr(separateur);
    // TypesSupported 3 shows that nothing was written again.
    for (const std::string &fichier : {Programme, majuscules, avecVariable}) {
        Ecrit(fichier, REG_EXPAND_SZ, 3);
        EXPECT_EQ(EnregistreSource(Source), 0u) << fichier;
        std::string lu;
        DWORD type = 0;
        DWORD types = 0;
        Lit(lu, type, types);
        EXPECT_EQ(lu, fichier);
        EXPECT_EQ(types, 3u) << fichier;
    }
    // A null value removes the variable, which would otherwise stay in the process for the tests
    // that follow.
    SetEnvironmentVariableA("VE_DOSSIER_ESSAI", nullptr);
}
} // namespace
