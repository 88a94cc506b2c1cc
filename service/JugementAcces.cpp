#include "service/JugementAcces.h"

#include "common/ComparaisonAscii.h"

#include <algorithm>

namespace {
bool Autorise(const std::string &sid, const std::vector<std::string> &autorises)
{
    return std::any_of(autorises.begin(), autorises.end(),
                       [&](const std::string &a) { return EgalSansCasseAscii(a, sid); });
}
} // namespace

uint32_t MasqueEcriture(bool dossier) noexcept
{
    uint32_t masque = Droit::EcrireDonnees | Droit::AjouterDonnees | Droit::Supprimer | Droit::EcrireDacl |
                      Droit::EcrireProprietaire | Droit::Maximum | Droit::GeneriqueTout | Droit::GeneriqueEcriture;
    if (dossier)
        masque |= Droit::SupprimerEnfant;
    return masque;
}

std::vector<std::string> EcrivainsAutorises(const std::string &sidCompte)
{
    std::vector<std::string> autorises{SidSysteme, SidAdministrateurs, SidTrustedInstaller};
    if (!sidCompte.empty())
        autorises.push_back(sidCompte);
    return autorises;
}

TJugementAcces JugeAcces(const TSecuriteObjet &securite, bool dossier, const std::vector<std::string> &autorises)
{
    using TFaute = TJugementAcces::TFaute;
    if (securite.DaclNulle)
        return {TFaute::DaclNulle, {}, 0};
    const uint32_t ecriture = MasqueEcriture(dossier);
    for (const TEntreeAcces &entree : securite.Entrees) {
        if ((entree.Drapeaux & DrapeauEntree::HeritageSeulement) != 0)
            continue;
        if (entree.Genre == TEntreeAcces::TGenre::Refuse)
            continue;
        if (entree.Genre == TEntreeAcces::TGenre::Autre)
            return {TFaute::EntreeIllisible, entree.Sid, entree.Masque};
        const uint32_t accorde = entree.Masque & ecriture;
        if (accorde == 0)
            continue;
        // OWNER RIGHTS stands for the owner, judged below.
        const std::string &qui =
            EgalSansCasseAscii(entree.Sid, SidDroitsProprietaire) ? securite.Proprietaire : entree.Sid;
        if (!Autorise(qui, autorises))
            return {TFaute::EcritureAccordee, entree.Sid, accorde};
    }
    if (!Autorise(securite.Proprietaire, autorises))
        return {TFaute::ProprietaireNonAutorise, securite.Proprietaire, 0};
    return {};
}
