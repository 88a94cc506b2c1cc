#include "tests/recovery/Outils.h"

#include "common/ComparaisonAscii.h"
#include "demo/RezizazConfiguration.h"
#include "protocol/Entete.h"

#include <tlhelp32.h>
#include <ws2tcpip.h>

#include <cstring>

std::string DossierBinaires()
{
    char chemin[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    std::string s(chemin, n);
    return s.substr(0, s.find_last_of('\\'));
}

std::string DossierTest(const std::string &nom)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    std::string dossier = std::string(temp) + "recuperation_" + nom;
    ::CreateDirectoryA(dossier.c_str(), nullptr);
    WIN32_FIND_DATAA f{};
    HANDLE h = ::FindFirstFileA((dossier + "\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
        do
            ::DeleteFileA((dossier + "\\" + f.cFileName).c_str());
        while (::FindNextFileA(h, &f));
        ::FindClose(h);
    }
    return dossier;
}

bool CopieProgramme(const std::string &programme, const std::string &destination)
{
    return ::CopyFileA((DossierBinaires() + "\\" + programme).c_str(), destination.c_str(), FALSE) != FALSE;
}

TInfoProcessus Lance(const std::string &ligne, const std::string &dossier)
{
    std::string copie = ligne;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    TInfoProcessus p;
    if (::CreateProcessA(nullptr, copie.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         dossier.empty() ? nullptr : dossier.c_str(), &si, &pi))
        p.Prend(pi);
    return p;
}

bool AttendFin(const TInfoProcessus &p, uint32_t delaiMs, DWORD &code)
{
    if (::WaitForSingleObject(p.Processus.get(), delaiMs) != WAIT_OBJECT_0)
        return false;
    ::GetExitCodeProcess(p.Processus.get(), &code);
    return true;
}

bool EnVie(const TInfoProcessus &p)
{
    return ::WaitForSingleObject(p.Processus.get(), 0) == WAIT_TIMEOUT;
}

std::vector<DWORD> PidsDe(const std::string &nomExe)
{
    std::vector<DWORD> pids;
    TSnapshot s(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!s)
        return pids;
    PROCESSENTRY32 e{};
    e.dwSize = sizeof e;
    for (BOOL ok = ::Process32First(s.get(), &e); ok; ok = ::Process32Next(s.get(), &e))
        if (EgalSansCasseAscii(e.szExeFile, nomExe))
            pids.push_back(e.th32ProcessID);
    return pids;
}

void TermineTous(const std::string &nomExe)
{
    for (int essai = 0; essai < 50; ++essai) {
        const std::vector<DWORD> pids = PidsDe(nomExe);
        if (pids.empty())
            return;
        for (DWORD pid : pids) {
            THandle h(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
            if (h) {
                ::TerminateProcess(h.get(), 1);
                ::WaitForSingleObject(h.get(), 2000);
            }
        }
        ::Sleep(100);
    }
}

DWORD InstalleService(const std::string &exe, const std::string &nom)
{
    TInfoProcessus p = Lance("\"" + exe + "\" /install /silent /nom " + nom);
    DWORD code = 0xFFFFFFFF;
    if (!p.Processus || !AttendFin(p, 20000, code))
        return 0xFFFFFFFF;
    return code;
}

bool EcritParametres(const std::string &nom, const TParametresService &p)
{
    TCleRegistre cle;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, CleParametresRezizaz(nom).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                          cle.put(), nullptr) != ERROR_SUCCESS)
        return false;
    const auto ecritNombre = [&](const char *nomValeur, DWORD valeur) {
        return ::RegSetValueExA(cle.get(), nomValeur, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&valeur),
                                sizeof valeur) == ERROR_SUCCESS;
    };
    return ::RegSetValueExA(cle.get(), "Adresse", 0, REG_SZ, reinterpret_cast<const BYTE *>(p.Adresse.c_str()),
                            static_cast<DWORD>(p.Adresse.size() + 1)) == ERROR_SUCCESS &&
           ecritNombre("Port", p.Port) && ecritNombre("IgnoreArret", p.IgnoreArret) &&
           ecritNombre("ResteApresArret", p.ResteApresArret) && ecritNombre("MuetUneFois", p.MuetUneFois) &&
           ::RegSetValueExA(cle.get(), "DateService", 0, REG_SZ, reinterpret_cast<const BYTE *>(p.DateService.c_str()),
                            static_cast<DWORD>(p.DateService.size() + 1)) == ERROR_SUCCESS;
}

namespace {
struct TServiceOuvert
{
    THandleService Gestionnaire;
    THandleService Service;
};
TServiceOuvert Ouvre(const std::string &nom, DWORD acces)
{
    TServiceOuvert o;
    o.Gestionnaire.reset(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (o.Gestionnaire)
        o.Service.reset(::OpenServiceA(o.Gestionnaire.get(), nom.c_str(), acces));
    return o;
}
} // namespace

bool ServiceExiste(const std::string &nom)
{
    return static_cast<bool>(Ouvre(nom, SERVICE_QUERY_STATUS).Service);
}

DWORD EtatService(const std::string &nom, DWORD *pid)
{
    TServiceOuvert o = Ouvre(nom, SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS s{};
    DWORD taille = 0;
    if (!o.Service || !::QueryServiceStatusEx(o.Service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&s),
                                              sizeof s, &taille))
        return 0;
    if (pid != nullptr)
        *pid = s.dwProcessId;
    return s.dwCurrentState;
}

bool AttendEtat(const std::string &nom, DWORD etat, uint32_t delaiMs)
{
    const DWORD debut = ::GetTickCount();
    while (EtatService(nom) != etat) {
        if (::GetTickCount() - debut > delaiMs)
            return false;
        ::Sleep(50);
    }
    return true;
}

std::string CheminBinaireService(const std::string &nom)
{
    TServiceOuvert o = Ouvre(nom, SERVICE_QUERY_CONFIG);
    if (!o.Service)
        return {};
    std::vector<BYTE> tampon(8192);
    DWORD taille = 0;
    if (!::QueryServiceConfigA(o.Service.get(), reinterpret_cast<QUERY_SERVICE_CONFIGA *>(tampon.data()),
                               static_cast<DWORD>(tampon.size()), &taille))
        return {};
    return reinterpret_cast<QUERY_SERVICE_CONFIGA *>(tampon.data())->lpBinaryPathName;
}

std::string LitParametre(const std::string &nom, const char *valeur)
{
    char tampon[1024] = {};
    DWORD taille = sizeof tampon - 1;
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, CleParametresRezizaz(nom).c_str(), valeur, RRF_RT_REG_SZ, nullptr, tampon,
                       &taille) != ERROR_SUCCESS)
        return {};
    return tampon;
}

void RetireService(const std::string &nom, const std::string &nomExe)
{
    if (ServiceExiste(nom)) {
        // Clears the switches: the service reads them again when asked to stop.
        (void)EcritParametres(nom, {"127.0.2.254", 5010, 0, 0});
        TServiceOuvert o = Ouvre(nom, SERVICE_ALL_ACCESS);
        SERVICE_STATUS s{};
        if (o.Service) {
            ::ControlService(o.Service.get(), SERVICE_CONTROL_STOP, &s);
            (void)AttendEtat(nom, SERVICE_STOPPED, 5000);
            ::DeleteService(o.Service.get());
        }
    }
    TermineTous(nomExe);
    for (int i = 0; i < 100 && ServiceExiste(nom); ++i)
        ::Sleep(50);
}

std::string DemandeInfoBrute(const std::string &adresse, uint16_t port)
{
    WSADATA wsa{};
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return {};
    std::string texte;
    {
        TSocket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = ::htons(port);
        ::inet_pton(AF_INET, adresse.c_str(), &a.sin_addr);
        const DWORD attente = 5000;
        ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&attente), sizeof attente);
        const TEntete demande{MagiqueEntete, Commande::DemandeInfo, 0, 0, 0, 0};
        // Reads exactly n bytes or fails.
        const auto litTout = [&](char *destination, int n) {
            for (int lu = 0; lu < n;) {
                const int r = ::recv(s.get(), destination + lu, n - lu, 0);
                if (r <= 0)
                    return false;
                lu += r;
            }
            return true;
        };
        TEntete reponse{};
        if (s && ::connect(s.get(), reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 &&
            ::send(s.get(), reinterpret_cast<const char *>(&demande), sizeof demande, 0) == sizeof demande &&
            litTout(reinterpret_cast<char *>(&reponse), sizeof reponse) && reponse.Magique == MagiqueEntete &&
            reponse.Commande == Commande::ReponseInfo && reponse.Longueur1 >= 0 && reponse.Longueur1 < 65536) {
            std::string recu(static_cast<size_t>(reponse.Longueur1), '\0');
            if (litTout(recu.data(), reponse.Longueur1))
                texte = std::move(recu);
        }
    }
    ::WSACleanup();
    return texte;
}

bool Repond(const std::string &adresse, uint16_t port, const TParametresService &p)
{
    const std::string texte = DemandeInfoBrute(adresse, port);
    return texte.find("D=" + p.DateService) != std::string::npos;
}
