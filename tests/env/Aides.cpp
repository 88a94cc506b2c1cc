#include "Aides.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {
std::atomic<unsigned> NumeroDossier{0};

std::string DossierDuTest()
{
    char chemin[MAX_PATH]{};
    const DWORD n = GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    std::string texte(chemin, n);
    return texte.substr(0, texte.find_last_of('\\'));
}
void Ecrit(const std::string &chemin, const std::string &octets, DWORD disposition)
{
    THandleFichier f(CreateFileA(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(f) << chemin << " " << GetLastError();
    LARGE_INTEGER zero{};
    ASSERT_TRUE(SetFilePointerEx(f.get(), zero, nullptr, FILE_END));
    size_t fait = 0;
    while (fait < octets.size()) {
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(f.get(), octets.data() + fait, static_cast<DWORD>(octets.size() - fait), &n, nullptr));
        fait += n;
    }
}
} // namespace

TDossierTemporaire::TDossierTemporaire()
{
    char temp[MAX_PATH]{};
    GetTempPathA(MAX_PATH, temp);
    Dossier =
        std::string(temp) + "ve_env_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(NumeroDossier++);
    EXPECT_TRUE(CreateDirectoryA(Dossier.c_str(), nullptr)) << Dossier << " " << GetLastError();
}

TDossierTemporaire::~TDossierTemporaire()
{
    WIN32_FIND_DATAA trouve{};
    HANDLE recherche = FindFirstFileA((Dossier + "\\*").c_str(), &trouve);
    if (recherche != INVALID_HANDLE_VALUE) {
        do {
            const std::string nom = trouve.cFileName;
            if (nom == "." || nom == "..")
                continue;
            if (trouve.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryA(Fichier(nom).c_str());
            else
                DeleteFileA(Fichier(nom).c_str());
        } while (FindNextFileA(recherche, &trouve));
        FindClose(recherche);
    }
    RemoveDirectoryA(Dossier.c_str());
}

void EcritFichier(const std::string &chemin, const std::string &octets)
{
    Ecrit(chemin, octets, CREATE_ALWAYS);
}

void AjouteAuFichier(const std::string &chemin, const std::string &octets)
{
    Ecrit(chemin, octets, OPEN_ALWAYS);
}

std::string LitFichier(const std::string &chemin)
{
    THandleFichier f(CreateFileA(chemin.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f)
        return {};
    std::string contenu;
    char bloc[65536];
    DWORD n = 0;
    while (ReadFile(f.get(), bloc, sizeof bloc, &n, nullptr) && n > 0)
        contenu.append(bloc, n);
    return contenu;
}

bool Existe(const std::string &chemin)
{
    return GetFileAttributesA(chemin.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t TailleFichier(const std::string &chemin)
{
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExA(chemin.c_str(), GetFileExInfoStandard, &a))
        return 0;
    return (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

TEvenement::TEvenement(const std::string &role)
    : NomEvenement("ve_env_" + role + "_" + std::to_string(GetCurrentProcessId())),
      Handle(CreateEventA(nullptr, TRUE, FALSE, NomEvenement.c_str()))
{
    EXPECT_TRUE(Handle) << GetLastError();
    ResetEvent(Handle.get());
}

bool LanceAide(const std::string &programme, const std::string &arguments, TInfoProcessus &processus)
{
    std::string ligne(1, '"');
    ligne += DossierDuTest() + "\\" + programme + "\" " + arguments;
    std::vector<char> modifiable(ligne.begin(), ligne.end());
    modifiable.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, modifiable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    processus.Prend(pi);
    return true;
}

DWORD AttendFin(const TInfoProcessus &processus, DWORD delaiMs)
{
    if (WaitForSingleObject(processus.Processus.get(), delaiMs) != WAIT_OBJECT_0)
        return 0xFFFFFFFFu;
    DWORD code = 0xFFFFFFFEu;
    GetExitCodeProcess(processus.Processus.get(), &code);
    return code;
}
