#include "demo/RezizazConfiguration.h"

#include "common/Possede.h"

namespace {
bool LitTexte(HKEY cle, const char *nom, std::string &valeur)
{
    char tampon[1024] = {};
    DWORD type = 0;
    DWORD taille = sizeof tampon - 1;
    if (::RegQueryValueExA(cle, nom, nullptr, &type, reinterpret_cast<BYTE *>(tampon), &taille) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    valeur.assign(tampon, ::strnlen(tampon, taille));
    return true;
}

bool LitNombre(HKEY cle, const char *nom, DWORD &valeur)
{
    DWORD type = 0;
    DWORD taille = sizeof valeur;
    DWORD lu = 0;
    if (::RegQueryValueExA(cle, nom, nullptr, &type, reinterpret_cast<BYTE *>(&lu), &taille) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    valeur = lu;
    return true;
}
} // namespace

std::string CleParametresRezizaz(const std::string &nomService)
{
    return "SYSTEM\\CurrentControlSet\\Services\\" + nomService + "\\Parameters";
}

TConfigurationRezizaz LitConfigurationRezizaz(const std::string &nomService)
{
    TConfigurationRezizaz configuration;
    TCleRegistre cle;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, CleParametresRezizaz(nomService).c_str(), 0, KEY_READ, cle.put()) !=
        ERROR_SUCCESS)
        return configuration;
    LitTexte(cle.get(), "Adresse", configuration.Adresse);
    LitTexte(cle.get(), "DateService", configuration.DateService);
    DWORD nombre = 0;
    if (LitNombre(cle.get(), "Port", nombre) && nombre <= 0xFFFF)
        configuration.Port = static_cast<uint16_t>(nombre);
    if (LitNombre(cle.get(), "IgnoreArret", nombre))
        configuration.IgnoreArret = nombre == 1;
    if (LitNombre(cle.get(), "ResteApresArret", nombre))
        configuration.ResteApresArret = nombre == 1;
    return configuration;
}

bool PrendMuetUneFois(const std::string &nomService)
{
    TCleRegistre cle;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, CleParametresRezizaz(nomService).c_str(), 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, cle.put()) != ERROR_SUCCESS)
        return false;
    DWORD valeur = 0;
    if (!LitNombre(cle.get(), "MuetUneFois", valeur) || valeur != 1)
        return false;
    ::RegDeleteValueA(cle.get(), "MuetUneFois");
    return true;
}
