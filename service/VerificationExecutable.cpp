#include "service/VerificationExecutable.h"

#include "service/CheminReseau.h"

uint32_t VerifieExecutable(const std::string &executable, const std::string &sidCompte,
                           const TFonctionsSecurite &fonctions, TRefusExecutable &refus) noexcept
{
    refus = {};
    try {
        if (CheminReseau(executable)) {
            refus.Genre = TRefusExecutable::TGenre::Reseau;
            refus.Objet = executable;
            return ERROR_ACCESS_DENIED;
        }
        const size_t barre = executable.find_last_of("\\/");
        if (barre == std::string::npos) {
            refus.Genre = TRefusExecutable::TGenre::Illisible;
            refus.Objet = executable;
            refus.Code = ERROR_INVALID_NAME;
            return refus.Code;
        }
        // C:\V.exe: the folder is the drive's root, judged as C:\ (C: alone would be the current folder).
        std::string dossier = executable.substr(0, barre);
        if (dossier.size() == 2 && dossier[1] == ':')
            dossier += '\\';
        const std::vector<std::string> autorises = EcrivainsAutorises(sidCompte);
        for (const auto &[objet, estDossier] : {std::pair{dossier, true}, std::pair{executable, false}}) {
            TSecuriteObjet securite;
            const uint32_t erreur = LitSecuriteObjet(objet, fonctions, securite);
            if (erreur != 0) {
                refus.Genre = TRefusExecutable::TGenre::Illisible;
                refus.Objet = objet;
                refus.Code = erreur;
                return erreur;
            }
            const TJugementAcces jugement = JugeAcces(securite, estDossier, autorises);
            if (jugement.Faute != TJugementAcces::TFaute::Aucune) {
                refus.Genre = TRefusExecutable::TGenre::Modifiable;
                refus.Objet = objet;
                refus.Jugement = jugement;
                return ERROR_ACCESS_DENIED;
            }
        }
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
