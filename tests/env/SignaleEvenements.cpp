// Test helper: SignaleEvenements. Reports one line of each kind through the real event log calls, then waits for
// them to be in; 0 when they all went. Under Wine each report shows on standard error.
#include "common/Textes.h"
#include "env/JournalEvenements.h"

int main()
{
    SignaleEvenement(TGenreEvenement::DebutSurveillance, TexteAnsi("Début de la surveillance : 05/03/2024 14:07:09"));
    SignaleEvenement(TGenreEvenement::PremiereErreur,
                     TexteAnsi("SRV-01    [05/03/2024 14:07:09] Erreur n°10061 : Connexion refusée"));
    SignaleEvenement(TGenreEvenement::TentativeRedemarrage,
                     TexteAnsi("SRV-01    [05/03/2024 14:09:19] Tente le redémarrage du service"));
    SignaleEvenement(TGenreEvenement::ErreurRedemarrage,
                     TexteAnsi("SRV-01    [05/03/2024 14:09:29] Erreur en redémarrant le service 1053"));
    SignaleEvenement(TGenreEvenement::ServiceRedemarre, TexteAnsi("SRV-01    [05/03/2024 14:12:29] Service redémarré"));
    SignaleEvenement(TGenreEvenement::ServiceOk, "SRV-01    [05/03/2024 14:12:39] Service Ok");
    SignaleEvenement(TGenreEvenement::FinSurveillance, TexteAnsi("Fin de la surveillance : 05/03/2024 18:00:00"));
    return static_cast<int>(TermineEvenements(30000));
}
