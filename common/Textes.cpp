#include "common/Textes.h"

#include <windows.h>

#include <vector>

namespace
{
std::string Convertit(std::string_view texte, UINT depuis, UINT vers)
{
    if (texte.empty())
        return {};
    const int n = static_cast<int>(texte.size());
    const int large = ::MultiByteToWideChar(depuis, 0, texte.data(), n, nullptr, 0);
    if (large <= 0)
        return {};
    std::wstring w(static_cast<size_t>(large), L'\0');
    ::MultiByteToWideChar(depuis, 0, texte.data(), n, w.data(), large);
    const int etroit = ::WideCharToMultiByte(vers, 0, w.data(), large, nullptr, 0, nullptr, nullptr);
    if (etroit <= 0)
        return {};
    std::string r(static_cast<size_t>(etroit), '\0');
    ::WideCharToMultiByte(vers, 0, w.data(), large, r.data(), etroit, nullptr, nullptr);
    return r;
}
} // namespace

std::string TexteAnsi(std::string_view utf8)
{
    return Convertit(utf8, CP_UTF8, CP_ACP);
}

std::string TexteUtf8(std::string_view ansi)
{
    return Convertit(ansi, CP_ACP, CP_UTF8);
}

std::string TexteDateHeure(TDateHeure d)
{
    const TComposantsDateHeure c = DecomposeDateHeure(d);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(c.Annee);
    st.wMonth = static_cast<WORD>(c.Mois);
    st.wDay = static_cast<WORD>(c.Jour);
    st.wHour = static_cast<WORD>(c.Heure);
    st.wMinute = static_cast<WORD>(c.Minute);
    st.wSecond = static_cast<WORD>(c.Seconde);
    char date[128]{};
    if (::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date) <= 0)
        date[0] = '\0';
    std::string texte = date;
    if (c.Heure == 0 && c.Minute == 0 && c.Seconde == 0)
        return texte;
    char heure[128]{};
    if (::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, heure, sizeof heure) <= 0)
        heure[0] = '\0';
    texte += ' ';
    texte += heure;
    return texte;
}

std::string TexteErreurSysteme(uint32_t code)
{
    char tampon[256]{};
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                   FORMAT_MESSAGE_ARGUMENT_ARRAY,
                               nullptr, code, 0, tampon, sizeof tampon, nullptr);
    while (n > 0 && (static_cast<unsigned char>(tampon[n - 1]) <= ' ' || tampon[n - 1] == '.'))
        --n;
    return std::string(tampon, n);
}

uint32_t DerniereErreurOu(uint32_t defaut) noexcept
{
    const DWORD err = ::GetLastError();
    return err != 0 ? err : defaut;
}
