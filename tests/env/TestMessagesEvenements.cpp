// The program's message table as an event viewer reads it: every event id renders the event's string.
#include "common/Textes.h"
#include "env/GenreEvenement.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {
std::string DossierDuTest()
{
    char chemin[MAX_PATH]{};
    const DWORD n = GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    const std::string texte(chemin, n);
    return texte.substr(0, texte.find_last_of('\\'));
}

// The message of that id with the line as its insertion string; empty when the program has none.
std::string Message(HMODULE programme, DWORD id, const std::string &ligne)
{
    const DWORD_PTR insertions[] = {reinterpret_cast<DWORD_PTR>(ligne.c_str())};
    char tampon[512]{};
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, programme, id, 0, tampon,
                       sizeof tampon, reinterpret_cast<va_list *>(const_cast<DWORD_PTR *>(insertions)));
    return std::string(tampon, n);
}

TEST(MessagesEvenements, ChaqueIdRendLaLigneDansLeProgramme)
{
    // Loaded as a data file, the way event viewers load a source's message file.
    HMODULE programme = LoadLibraryExA((DossierDuTest() + "\\VavovirudEzedivu.exe").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(programme, nullptr) << GetLastError();
    const std::string ligne = TexteAnsi("SRV-01    [05/03/2024 14:12:29] Service redémarré");
    for (int genre = static_cast<int>(TGenreEvenement::DebutSurveillance);
         genre <= static_cast<int>(DernierGenreEvenement); ++genre) {
        const uint32_t id = DescriptionEvenement(static_cast<TGenreEvenement>(genre)).Id;
        const std::string message = Message(programme, id, ligne);
        EXPECT_EQ(message.substr(0, ligne.size()), ligne) << id;
        EXPECT_EQ(message.find_first_not_of("\r\n", ligne.size()), std::string::npos) << id << ": " << message;
    }
    // An id outside the table has no message: the lookup above really went through the table.
    EXPECT_EQ(Message(programme, 102, ligne), "");
    FreeLibrary(programme);
}
} // namespace
