#pragma once
// The command line of ServiceSurveillance.exe: the form (installer, desinstaller, etat) and, for installer, the
// account, the watch's switches (as the console reads them) and the server list. Nothing here touches the system:
// paths are taken as written and made absolute later.
#include <string>
#include <vector>

struct TArgumentsServiceSurveillance
{
    enum class TForme
    {
        Aucune, // the arguments do not make a form: Refus says why
        Installer,
        Desinstaller,
        Etat,
    };
    TForme Forme = TForme::Aucune;
    // UTF-8 French text naming what was refused; empty when the arguments make a form.
    std::string Refus;
    // "/compte:" given: the account as written (DOMAINE\nom); LocalSystem otherwise.
    bool CompteDonne = false;
    std::string Compte;
    // The watch's switches in the order given, "/maintenance" apart (its path is made absolute before use).
    std::vector<std::string> Commutateurs;
    bool Maintenance = false;
    std::string CheminMaintenance; // empty: the service's default file
    std::string CheminListe;
};

[[nodiscard]] TArgumentsServiceSurveillance AnalyseArgumentsServiceSurveillance(
    const std::vector<std::string> &arguments);
