// Who may change the service's executable or its folder, judged from the owner and the access list as plain data.
#include "service/JugementAcces.h"
#include "service/TextesServiceSurveillance.h"

#include <gtest/gtest.h>

namespace {
using TFaute = TJugementAcces::TFaute;
using TGenre = TEntreeAcces::TGenre;

constexpr char Utilisateurs[] = "S-1-5-32-545";
constexpr char ToutLeMonde[] = "S-1-1-0";
constexpr char Compte[] = "S-1-5-21-1-2-3-1105";
constexpr char Autre[] = "S-1-5-21-1-2-3-1200";
constexpr uint32_t LectureExecution = 0x1200A9; // FILE_GENERIC_READ | FILE_GENERIC_EXECUTE
constexpr uint8_t OICI = DrapeauEntree::HeritageObjets | DrapeauEntree::HeritageConteneurs;
constexpr uint8_t IO = DrapeauEntree::HeritageSeulement;

TEntreeAcces Permet(const char *sid, uint32_t masque, uint8_t drapeaux = 0)
{
    return {TGenre::Autorise, drapeaux, masque, sid};
}

TEST(JugementAcces, TableDesCas)
{
    const std::vector<TEntreeAcces> sures = {Permet(SidSysteme, Droit::ToutFichier, OICI),
                                             Permet(SidAdministrateurs, Droit::ToutFichier, OICI),
                                             Permet(Utilisateurs, LectureExecution, OICI)};
    const auto avec = [&](std::vector<TEntreeAcces> ajout) {
        std::vector<TEntreeAcces> e = sures;
        e.insert(e.end(), ajout.begin(), ajout.end());
        return e;
    };
    const struct
    {
        const char *Nom;
        TSecuriteObjet Securite;
        bool Dossier;
        const char *SidCompte;
        TFaute Faute;
        const char *Sid;
        uint32_t Masque;
    } cas[] = {
        {"système et administrateurs seuls", {SidAdministrateurs, false, sures}, true, "", TFaute::Aucune, "", 0},
        {"propriétaire TrustedInstaller", {SidTrustedInstaller, false, sures}, false, "", TFaute::Aucune, "", 0},
        {"propriétaire SYSTEM", {SidSysteme, false, sures}, false, "", TFaute::Aucune, "", 0},
        {"DACL nulle", {SidAdministrateurs, true, {}}, false, "", TFaute::DaclNulle, "", 0},
        {"DACL vide: personne", {SidAdministrateurs, false, {}}, false, "", TFaute::Aucune, "", 0},
        {"Tout le monde contrôle total",
         {SidAdministrateurs, false, avec({Permet(ToutLeMonde, Droit::ToutFichier)})},
         false,
         "",
         TFaute::EcritureAccordee,
         ToutLeMonde,
         0xD0006},
        {"Utilisateurs ajout de fichiers au dossier",
         {SidAdministrateurs, false, avec({Permet(Utilisateurs, Droit::EcrireDonnees)})},
         true,
         "",
         TFaute::EcritureAccordee,
         Utilisateurs,
         Droit::EcrireDonnees},
        {"ajout de données",
         {SidAdministrateurs, false, avec({Permet(Utilisateurs, Droit::AjouterDonnees)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Utilisateurs,
         Droit::AjouterDonnees},
        {"suppression d'enfants sur le dossier",
         {SidAdministrateurs, false, avec({Permet(Utilisateurs, Droit::SupprimerEnfant | LectureExecution)})},
         true,
         "",
         TFaute::EcritureAccordee,
         Utilisateurs,
         Droit::SupprimerEnfant},
        // FILE_DELETE_CHILD means nothing on a file.
        {"suppression d'enfants sur un fichier",
         {SidAdministrateurs, false, avec({Permet(Utilisateurs, Droit::SupprimerEnfant | LectureExecution)})},
         false,
         "",
         TFaute::Aucune,
         "",
         0},
        {"DELETE",
         {SidAdministrateurs, false, avec({Permet(Autre, Droit::Supprimer)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Autre,
         Droit::Supprimer},
        {"WRITE_DAC",
         {SidAdministrateurs, false, avec({Permet(Autre, Droit::EcrireDacl)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Autre,
         Droit::EcrireDacl},
        {"WRITE_OWNER",
         {SidAdministrateurs, false, avec({Permet(Autre, Droit::EcrireProprietaire)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Autre,
         Droit::EcrireProprietaire},
        // Generic rights as Wine reads them back, unmapped.
        {"GENERIC_ALL",
         {SidAdministrateurs, false, avec({Permet(Autre, Droit::GeneriqueTout)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Autre,
         Droit::GeneriqueTout},
        {"GENERIC_WRITE",
         {SidAdministrateurs, false, avec({Permet(Autre, Droit::GeneriqueEcriture)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Autre,
         Droit::GeneriqueEcriture},
        {"MAXIMUM_ALLOWED",
         {SidAdministrateurs, false, avec({Permet(Autre, Droit::Maximum)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Autre,
         Droit::Maximum},
        // Attributes and extended attributes do not replace the program.
        {"attributs seulement",
         {SidAdministrateurs, false, avec({Permet(Autre, 0x110 | LectureExecution)})},
         false,
         "",
         TFaute::Aucune,
         "",
         0},
        {"héritage seulement: pour les enfants",
         {SidAdministrateurs, false, avec({Permet(Utilisateurs, Droit::ToutFichier, OICI | IO)})},
         true,
         "",
         TFaute::Aucune,
         "",
         0},
        {"hérité et appliqué",
         {SidAdministrateurs, false, avec({Permet(Utilisateurs, Droit::EcrireDonnees, DrapeauEntree::Herite)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Utilisateurs,
         Droit::EcrireDonnees},
        {"refus non compté",
         {SidAdministrateurs, false,
          avec({{TGenre::Refuse, 0, Droit::ToutFichier, Utilisateurs}, Permet(Utilisateurs, Droit::EcrireDonnees)})},
         false,
         "",
         TFaute::EcritureAccordee,
         Utilisateurs,
         Droit::EcrireDonnees},
        {"refus seul",
         {SidAdministrateurs, false, avec({{TGenre::Refuse, 0, Droit::ToutFichier, ToutLeMonde}})},
         false,
         "",
         TFaute::Aucune,
         "",
         0},
        {"entrée d'un genre inconnu",
         {SidAdministrateurs, false, avec({{TGenre::Autre, 0, 0, ""}})},
         false,
         "",
         TFaute::EntreeIllisible,
         "",
         0},
        {"le compte du service peut écrire",
         {SidAdministrateurs, false, avec({Permet(Compte, Droit::ToutFichier)})},
         true,
         Compte,
         TFaute::Aucune,
         "",
         0},
        {"un autre compte que celui du service",
         {SidAdministrateurs, false, avec({Permet(Compte, Droit::ToutFichier)})},
         true,
         Autre,
         TFaute::EcritureAccordee,
         Compte,
         0xD0046},
        {"SID écrit en minuscules",
         {"s-1-5-32-544", false, {Permet("s-1-5-18", Droit::ToutFichier)}},
         false,
         "",
         TFaute::Aucune,
         "",
         0},
        {"propriétaire utilisateur", {Autre, false, sures}, false, "", TFaute::ProprietaireNonAutorise, Autre, 0},
        {"propriétaire compte du service", {Compte, false, sures}, false, Compte, TFaute::Aucune, "", 0},
        // OWNER RIGHTS stands for the owner.
        {"droits du propriétaire, propriétaire sûr",
         {SidAdministrateurs, false, avec({Permet(SidDroitsProprietaire, Droit::ToutFichier)})},
         false,
         "",
         TFaute::Aucune,
         "",
         0},
        {"droits du propriétaire, propriétaire quelconque",
         {Autre, false, avec({Permet(SidDroitsProprietaire, Droit::EcrireDonnees)})},
         false,
         "",
         TFaute::EcritureAccordee,
         SidDroitsProprietaire,
         Droit::EcrireDonnees},
        // What Wine gives any file of the Unix side: full control for the user's own SID, its owner.
        {"fichier du côté Unix sous Wine",
         {"S-1-5-21-0-0-0-1000",
          false,
          {Permet(SidSysteme, Droit::ToutFichier), Permet("S-1-5-21-0-0-0-1000", Droit::ToutFichier),
           Permet(ToutLeMonde, LectureExecution)}},
         false,
         "",
         TFaute::EcritureAccordee,
         "S-1-5-21-0-0-0-1000",
         0xD0006},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        const TJugementAcces j = JugeAcces(c.Securite, c.Dossier, EcrivainsAutorises(c.SidCompte));
        EXPECT_EQ(j.Faute, c.Faute);
        EXPECT_EQ(j.Sid, c.Sid);
        EXPECT_EQ(j.Masque, c.Masque);
    }
}

TEST(JugementAcces, TexteDeLaFaute)
{
    EXPECT_EQ(TexteFauteAcces({TFaute::EcritureAccordee, ToutLeMonde, Droit::EcrireDonnees}, "C:\\Outils"),
              "C:\\Outils est modifiable par Tout le monde (S-1-1-0) (droits 0x2)");
    EXPECT_EQ(TexteFauteAcces({TFaute::ProprietaireNonAutorise, Autre, 0}, "C:\\Outils\\V.exe"),
              "C:\\Outils\\V.exe appartient à S-1-5-21-1-2-3-1200, qui peut toujours en réécrire la liste d'accès");
    EXPECT_NE(TexteFauteAcces({TFaute::DaclNulle, "", 0}, "C:\\x").find("aucune liste d'accès"), std::string::npos);
    EXPECT_EQ(TexteFauteAcces({}, "C:\\x"), "");
}
} // namespace
