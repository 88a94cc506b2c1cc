#include "app/MaintenanceConsole.h"

#include "common/ComparaisonAscii.h"
#include "common/DateHeure.h"
#include "common/Textes.h"

#include <windows.h>

#include <exception>

TMaintenanceConsole::TSourceUtc TMaintenanceConsole::SourceUtc = &MaintenantUtc;

TMaintenanceConsole::TNouveautes TMaintenanceConsole::Relit()
{
    TNouveautes nouveautes;
    TSignatureFichier signature;
    const uint32_t etat = SignatureFichierMaintenance(Fichier, signature);
    if (etat == ERROR_FILE_NOT_FOUND || etat == ERROR_PATH_NOT_FOUND) {
        Fins.clear();
        Signature.reset();
        return nouveautes;
    }
    // Cannot tell whether it changed (a share that does not answer): what was read stays.
    if (etat != 0 || (Signature && *Signature == signature))
        return nouveautes;
    std::string contenu;
    const uint32_t lecture = LitFichierMaintenance(Fichier, contenu);
    if (lecture == ERROR_FILE_NOT_FOUND || lecture == ERROR_PATH_NOT_FOUND) {
        Fins.clear();
        Signature.reset();
        return nouveautes;
    }
    // Held by another program, or unreadable now: tried again at the next cycle.
    if (lecture != 0)
        return nouveautes;
    ++NombreLectures;
    try {
        const TLectureMaintenance l = AnalyseMaintenance(contenu);
        std::unordered_map<std::string, int64_t> fins;
        fins.reserve(l.Entrees.size());
        for (const TEntreeMaintenance &e : l.Entrees)
            fins[MinusculesAscii(e.Serveur)] = e.FinUtc;
        Fins.swap(fins);
        // Taken as read once the table is in place: a change made while it was read gives another signature.
        Signature = signature;
        for (const TLigneMaintenanceIllisible &i : l.Illisibles)
            if (IllisiblesDits.insert({i.Numero, i.Defaut}).second)
                nouveautes.Illisibles.push_back(i);
        for (const std::string &d : l.Doublons)
            if (DoublonsDits.insert(MinusculesAscii(d)).second)
                nouveautes.Doublons.push_back(d);
    } catch (const std::exception &) {
        // Short of memory: the previous table stays, and the file is read again at the next cycle.
    }
    return nouveautes;
}

std::optional<int64_t> TMaintenanceConsole::Fin(std::string_view serveur, int64_t maintenant) const
{
    if (Fins.empty())
        return std::nullopt;
    const auto i = Fins.find(MinusculesAscii(serveur));
    if (i == Fins.end() || i->second <= maintenant)
        return std::nullopt;
    return i->second;
}

std::string TexteDateLocaleUtc(int64_t secondesUtc)
{
    if (secondesUtc < -11644473600LL)
        return {};
    // FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970-01-01.
    const uint64_t intervalles = static_cast<uint64_t>(secondesUtc + 11644473600LL) * 10000000ULL;
    FILETIME ft{static_cast<DWORD>(intervalles & 0xFFFFFFFFu), static_cast<DWORD>(intervalles >> 32)};
    SYSTEMTIME utc{}, local{};
    if (!::FileTimeToSystemTime(&ft, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return {};
    return TexteDateHeure(ComposeDateHeure({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                                            local.wSecond, 0}));
}
