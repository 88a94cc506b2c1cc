#include "watch/SurveilleUnServeur.h"

#include "watch/EtatConsole.h"
#include "common/CodesResultat.h"
#include "common/ComparaisonAscii.h"
#include "common/Horloge.h"
#include "env/RecherchesSysteme.h"
#include "protocol/GetInfoServeur.h"
#include "recovery/ThreadRedemarrer.h"

namespace {
TThreadRedemarrer *DemarreVraiment(std::optional<std::string> nomMachine)
{
    return TThreadRedemarrer::Demarre(std::move(nomMachine));
}

// The computer's name does not change while the program runs: asked once, not once per row of a long list.
// Only the GUI thread creates monitors.
const std::string &NomOrdinateurMemorise()
{
    static std::string nom;
    if (nom.empty())
        nom = NomOrdinateur();
    return nom;
}
} // namespace

TSurveilleUnServeur::TDemarreur TSurveilleUnServeur::DemarreurRedemarrage = &DemarreVraiment;

bool EstCodeRedemarrage(uint32_t code, bool siMuet) noexcept
{
    if (siMuet && code == Code::DelaiDepasse)
        return true;
    switch (code) {
    case Code::ServiceInexistant:
    case Code::WsaNonConnecte:
    case Code::WsaDelaiDepasse:
    case Code::WsaConnexionRefusee:
    case Code::WsaHoteEteint:
    case Code::WsaHoteInaccessible:
        return true;
    default:
        return false;
    }
}

TSurveilleUnServeur::TSurveilleUnServeur(const std::string &nomServeur)
{
    // A row naming this computer restarts locally (process end and reinstall included); a fully qualified
    // name or an address of this computer is taken as another machine.
    if (!nomServeur.empty() && !EgalSansCasseAscii(nomServeur, NomOrdinateurMemorise()))
        NomMachine = nomServeur;
    // Nothing of the user's input is thrown away while a reply is awaited.
    InfoServeur = std::make_unique<TGetInfoServeur>(0);
}

TSurveilleUnServeur::~TSurveilleUnServeur() = default;

uint32_t TSurveilleUnServeur::EcouleDansEpisode() const
{
    // On the monotonic clock: summer time and a clock set by hand move the dates shown, never a duration.
    return SecondesDepuis(DebutErreurMs);
}

uint32_t TSurveilleUnServeur::DureeEpisodeEnCours() const
{
    return DebutErreur == 0 ? 0 : EcouleDansEpisode();
}

void TSurveilleUnServeur::DebuteErreur()
{
    const TDateHeure maintenant = Maintenant();
    DateDerniereErreur = maintenant;
    DebutErreur = maintenant;
    DebutErreurMs = TicksMonotones();
    ++NbErreurs;
    DelaiRedemarrage = PremierDelaiRedemarrage;
    TentativesEpisode = 0;
    DerniereTentative.reset();
    ResultatDerniereTentative.reset();
}

void TSurveilleUnServeur::TermineErreur()
{
    if (DebutErreur == 0)
        return;
    const uint32_t duree = EcouleDansEpisode();
    DureeTotaleErreurs += duree;
    DernierEpisode = {DebutErreur, Maintenant(), duree};
    DureeErreur = 0;
    DebutErreur = 0;
    DebutErreurMs = 0;
    DelaiRedemarrage = 0;
    DerniereTentative.reset();
    Limite.Remet();
}

bool TSurveilleUnServeur::TesteRedemarrage(uint32_t code)
{
    return RedemarrageDu(code) && LanceRedemarrage();
}

bool TSurveilleUnServeur::RedemarrageDu(uint32_t code)
{
    if (DebutErreur == 0)
        return false;
    // The time in error advances even when no restart is allowed.
    DureeErreur = EcouleDansEpisode();
    if (!RedemarrageActif)
        return false;
    if (DureeErreur <= DelaiRedemarrage)
        return false;
    if (!EstCodeRedemarrage(code, RedemarreSiMuet))
        return false;
    return !Limite.Epuisee();
}

bool TSurveilleUnServeur::LanceRedemarrage()
{
    TThreadRedemarrer *thread = DemarreurRedemarrage(NomMachine);
    // No thread could be created: nothing was attempted, so the next failing cycle may try again.
    if (thread == nullptr)
        return false;
    ThreadRedemarrage = thread;
    ++TentativesEpisode;
    DerniereTentative = DureeErreur;
    DelaiRedemarrage = DureeErreur + Limite.Compte();
    return true;
}

void TSurveilleUnServeur::RemetTentatives() noexcept
{
    Limite.Remet();
    // A pace doubled up to an hour by the count just reset must not hold the next attempt: it comes as the new
    // count's first would, never sooner than the usual wait after the last attempt.
    if (DebutErreur != 0 && DerniereTentative) {
        const uint64_t prochaine = static_cast<uint64_t>(*DerniereTentative) + DelaiEntreTentatives;
        if (prochaine < DelaiRedemarrage)
            DelaiRedemarrage = static_cast<uint32_t>(prochaine);
    }
}
