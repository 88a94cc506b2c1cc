#pragma once
// Whether anyone outside a trusted set may change a file or a folder, judged from its owner and its access list
// given as plain data (SID strings, masks, flags): whoever may replace the service's executable runs code as the
// service's account.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char SidSysteme[] = "S-1-5-18";
inline constexpr char SidAdministrateurs[] = "S-1-5-32-544";
inline constexpr char SidTrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// OWNER RIGHTS: an entry for whoever owns the object.
inline constexpr char SidDroitsProprietaire[] = "S-1-3-4";

// Access rights as Windows numbers them.
namespace Droit {
inline constexpr uint32_t EcrireDonnees = 0x0002;          // FILE_WRITE_DATA, FILE_ADD_FILE on a folder
inline constexpr uint32_t AjouterDonnees = 0x0004;         // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY on a folder
inline constexpr uint32_t SupprimerEnfant = 0x0040;        // FILE_DELETE_CHILD (folders)
inline constexpr uint32_t Supprimer = 0x00010000;          // DELETE
inline constexpr uint32_t EcrireDacl = 0x00040000;         // WRITE_DAC
inline constexpr uint32_t EcrireProprietaire = 0x00080000; // WRITE_OWNER
inline constexpr uint32_t Maximum = 0x02000000;            // MAXIMUM_ALLOWED
inline constexpr uint32_t GeneriqueTout = 0x10000000;      // GENERIC_ALL
inline constexpr uint32_t GeneriqueEcriture = 0x40000000;  // GENERIC_WRITE
inline constexpr uint32_t ToutFichier = 0x001F01FF;        // FILE_ALL_ACCESS, what GENERIC_ALL maps to on a file
} // namespace Droit

// ACE flags as Windows numbers them.
namespace DrapeauEntree {
inline constexpr uint8_t HeritageObjets = 0x01;     // OBJECT_INHERIT_ACE
inline constexpr uint8_t HeritageConteneurs = 0x02; // CONTAINER_INHERIT_ACE
inline constexpr uint8_t HeritageSeulement = 0x08;  // INHERIT_ONLY_ACE: for the children, not the object itself
inline constexpr uint8_t Herite = 0x10;             // INHERITED_ACE
} // namespace DrapeauEntree

struct TEntreeAcces
{
    enum class TGenre
    {
        Autorise,
        Refuse,
        Autre, // a kind this judgement cannot read (object or unknown entries): never taken as harmless
    };
    TGenre Genre = TGenre::Autorise;
    uint8_t Drapeaux = 0;
    uint32_t Masque = 0;
    std::string Sid;
};

struct TSecuriteObjet
{
    std::string Proprietaire;
    // No DACL at all (a NULL DACL) lets everyone do everything.
    bool DaclNulle = false;
    std::vector<TEntreeAcces> Entrees;
};

struct TJugementAcces
{
    enum class TFaute
    {
        Aucune,
        DaclNulle,
        EntreeIllisible,
        EcritureAccordee,        // Sid may write (Masque: the rights that let it)
        ProprietaireNonAutorise, // Sid owns it, and an owner may always rewrite the access list
    };
    TFaute Faute = TFaute::Aucune;
    std::string Sid;
    uint32_t Masque = 0;
};

// The rights that let their holder change or replace the object (for a folder, also its files).
[[nodiscard]] uint32_t MasqueEcriture(bool dossier) noexcept;
// SYSTEM, the Administrators, TrustedInstaller, and the service's own account when given.
[[nodiscard]] std::vector<std::string> EcrivainsAutorises(const std::string &sidCompte);
// The first fault found: the DACL first (null, an entry not understood, a write granted outside the set), then the
// owner. Entries for the children only do not apply to the object; denials are not counted (an allow entry further
// on, or one given to another group of the same user, may still grant what they deny).
[[nodiscard]] TJugementAcces JugeAcces(const TSecuriteObjet &securite, bool dossier,
                                       const std::vector<std::string> &autorises);
