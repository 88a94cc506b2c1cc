/*
 * Keeps a console-side copy of the service's rows, fed one pipe message at a time through
 * Applique. A snapshot is gathered in Recues and QueueRecue while Lignes still holds the previous
 * rows, and its end message swaps it in, moves the step to Attache and tells the observer. From
 * then on, changes are checked against the current rows, stored, and passed on. Detache returns to
 * the starting step, from which a new snapshot can begin. DerniereLigne outlives that round trip,
 * so that journal lines are not shown twice.
 */
#include "watch/MiroirSurveillance.h"

#include "common/CodesResultat.h"
#include "watch/EtatGlobal.h"
#include "watch/LigneSurveillance.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace {
// Every text bit of a row whose column holds something.
uint32_t BitsTextes(const TLigneMiroir &ligne) noexcept
{
    uint32_t bits = 0;
    // Columns count from 1 as in the change bits, while Textes is indexed from 0.
    for (int c = 1; c <= TRepereLignes::NombreColonnesTexte; ++c)
        if (!ligne.Textes[static_cast<size_t>(c - 1)].empty())
            bits |= ChangementLigne::Texte(c);
    return bits;
}

constexpr uint32_t BitsConnus = ChangementLigne::Coche | ChangementLigne::Image | ChangementLigne::Frise |
                                ChangementLigne::Texte(1) | ChangementLigne::Texte(2) | ChangementLigne::Texte(3) |
                                ChangementLigne::Texte(4) | ChangementLigne::Texte(5);
} // namespace

bool TMiroirSurveillance::AvecMaintenance() const noexcept
{
    // The switches as the service says them, one word each: "/maintenance" alone or with its file.
    const std::string &p = ParametresService;
    // For "/x /maintenance:f" the first word ends at 2 and the next starts at 3. The last word has
    // no space after it: min turns npos into the size, and the following start passes the end and
    // stops the loop. Doubled spaces give an empty word, which matches nothing.
    for (size_t debut = 0; debut < p.size();) {
        const size_t fin = std::min(p.find(' ', debut), p.size());
        const std::string_view mot(p.data() + debut, fin - debut);
        if (mot == "/maintenance" || mot.starts_with("/maintenance:"))
            return true;
        debut = fin + 1;
    }
    return false;
}

uint32_t TMiroirSurveillance::Applique(const TMessageTuyau &message, TObservateurSurveillance &vue)
{
    try {
        // A snapshot's start goes there whatever the step, so that it is refused in one place when
        // not detached. Once a snapshot is under way, live changes go there too and are refused.
        if (std::holds_alternative<TDebutInstantane>(message) || EtapeCourante == TEtape::Instantane)
            return AppliqueInstantane(message, vue);
        if (EtapeCourante != TEtape::Attache)
            return Code::DonneesInvalides;
        if (const auto *m = std::get_if<TLigneModifieeTuyau>(&message))
            return AppliqueChangement(*m, vue);
        if (const auto *m = std::get_if<TLignesJournalTuyau>(&message)) {
            TransmetJournal(m->Lignes, vue);
            return 0;
        }
        if (const auto *m = std::get_if<TRedemarrageModifieTuyau>(&message)) {
            RedemarrageActif = m->Actif;
            vue.RedemarrageModifie(m->Actif);
            return 0;
        }
        if (const auto *m = std::get_if<TFinCycleTuyau>(&message)) {
            // TFinCycle refers to the tally and the notice inside the message, so an observer must
            // copy what it keeps after the call.
            const TFinCycle fin{m->Bilan, m->Etat == TEtatGlobal::Suspendu, m->Avis, m->DemarrageReussi,
                                m->SecondesSurveillance};
            vue.FinCycle(fin);
            return 0;
        }
        // Accepted without effect: the observer has no call for a cycle's start, and refusing it
        // would count as a misfit.
        if (std::holds_alternative<TDebutCycleTuyau>(message))
            return 0;
        return Code::DonneesInvalides;
    } catch (const std::bad_alloc &) {
        return Code::MemoireInsuffisante;
    }
}

uint32_t TMiroirSurveillance::AppliqueInstantane(const TMessageTuyau &message, TObservateurSurveillance &vue)
{
    if (const auto *m = std::get_if<TDebutInstantane>(&message)) {
        // One snapshot at a time, and only while detached: the service sends one per hello.
        if (EtapeCourante != TEtape::Detache)
            return Code::DonneesInvalides;
        std::vector<TLigneMiroir> recues;
        recues.reserve(m->NombreLignes);
        Recues = std::move(recues);
        QueueRecue.clear();
        Debut = *m;
        EtapeCourante = TEtape::Instantane;
        return 0;
    }
    if (const auto *m = std::get_if<TLignesInstantane>(&message)) {
        // Pieces must follow each other without gap or overlap: with 10 rows announced and 6
        // received, the next must start at 6 and bring 4 at most. Recues never exceeds the
        // announced count, so the subtraction cannot wrap.
        if (m->Premiere != Recues.size() || m->Lignes.size() > Debut.NombreLignes - Recues.size())
            return Code::DonneesInvalides;
        // The piece is built apart, so that a bad strip in its last row leaves Recues untouched.
        std::vector<TLigneMiroir> morceau(m->Lignes.size());
        for (size_t i = 0; i < m->Lignes.size(); ++i) {
            const TLigneTuyau &t = m->Lignes[i];
            TLigneMiroir &l = morceau[i];
            // A strip without a span to draw it in, or a span and a row without its strip, does not fit.
            if (t.Frise.empty() != (Debut.HeuresFrise == 0))
                return Code::DonneesInvalides;
            if (!t.Frise.empty() && TFrise::DepuisOctets(t.Frise, l.Frise) != 0)
                return Code::DonneesInvalides;
            l.Nom = t.Nom;
            l.Coche = t.Coche;
            l.Image = t.Image;
            std::copy(t.Textes.begin(), t.Textes.end(), l.Textes.begin());
        }
        // The capacity reserved at the snapshot's start covers these rows, so no reallocation can
        // fail halfway through the piece.
        for (TLigneMiroir &l : morceau)
            Recues.push_back(std::move(l));
        return 0;
    }
    if (const auto *m = std::get_if<TJournalInstantane>(&message)) {
        QueueRecue.insert(QueueRecue.end(), m->Lignes.begin(), m->Lignes.end());
        return 0;
    }
    if (std::holds_alternative<TFinInstantane>(message)) {
        if (Recues.size() != Debut.NombreLignes)
            return Code::DonneesInvalides;
        Lignes = std::move(Recues);
        Recues.clear();
        // No scale remains when the snapshot announces zero hours, and AppliqueChangement then
        // refuses strip changes.
        Echelle.reset();
        if (Debut.HeuresFrise != 0)
            Echelle.emplace(Debut.HeuresFrise);
        RedemarrageActif = Debut.Redemarrage;
        CompteService = Debut.Compte;
        ParametresService = Debut.Parametres;
        // Set before the observer is called, so that a host reading the mirror during these calls
        // finds it attached, with the new rows in place.
        EtapeCourante = TEtape::Attache;
        vue.LignesCreees();
        for (int i = 0; i < NombreLignes(); ++i)
            if (const uint32_t bits = BitsTextes(Ligne(i)))
                vue.LigneModifiee(i, bits);
        vue.RedemarrageModifie(RedemarrageActif);
        std::vector<std::string> queue = std::move(QueueRecue);
        QueueRecue.clear();
        if (LigneTransmise) {
            // A reconnection to the same service: its tail repeats what this console already shows.
            const auto deja = std::find(queue.rbegin(), queue.rend(), DerniereLigne);
            if (deja != queue.rend())
                queue.erase(queue.begin(), deja.base());
        }
        if (!queue.empty())
            TransmetJournal(queue, vue);
        return 0;
    }
    // Nothing else may come between a snapshot's pieces.
    return Code::DonneesInvalides;
}

uint32_t TMiroirSurveillance::AppliqueChangement(const TLigneModifieeTuyau &m, TObservateurSurveillance &vue)
{
    // An unknown bit or an empty mask refuses the whole message before the row is touched.
    if (m.Ligne >= Lignes.size() || (m.Changements & ~BitsConnus) != 0 || m.Changements == 0)
        return Code::DonneesInvalides;
    TLigneMiroir &l = Lignes[m.Ligne];
    // The strip goes first because it alone can still be refused; the fields after it are plain
    // copies.
    if ((m.Changements & ChangementLigne::Frise) != 0) {
        if (!Echelle)
            return Code::DonneesInvalides;
        // Rebuilt aside: a strip refused leaves the row as it was.
        TFrise frise;
        if (TFrise::DepuisOctets(m.Frise, frise) != 0)
            return Code::DonneesInvalides;
        l.Frise = std::move(frise);
    }
    if ((m.Changements & ChangementLigne::Coche) != 0)
        l.Coche = m.Coche;
    if ((m.Changements & ChangementLigne::Image) != 0)
        l.Image = m.Image;
    for (int c = 1; c <= TRepereLignes::NombreColonnesTexte; ++c)
        if ((m.Changements & ChangementLigne::Texte(c)) != 0)
            l.Textes[static_cast<size_t>(c - 1)] = m.Textes[static_cast<size_t>(c - 1)];
    vue.LigneModifiee(static_cast<int>(m.Ligne), m.Changements);
    return 0;
}

void TMiroirSurveillance::TransmetJournal(const std::vector<std::string> &lignes, TObservateurSurveillance &vue)
{
    // back() needs at least one line, and an empty batch must not replace the line remembered for
    // the next reconnection.
    if (lignes.empty())
        return;
    DerniereLigne = lignes.back();
    LigneTransmise = true;
    vue.LignesJournal(lignes);
}

void TMiroirSurveillance::Detache(TObservateurSurveillance &vue)
{
    const bool attache = EtapeCourante == TEtape::Attache;
    EtapeCourante = TEtape::Detache;
    Recues.clear();
    QueueRecue.clear();
    // When not attached, the rows are either absent or already marked by the detachment that ended
    // the last attachment.
    if (!attache)
        return;
    for (int i = 0; i < NombreLignes(); ++i) {
        TLigneMiroir &l = Lignes[static_cast<size_t>(i)];
        if (l.Image != TRepereLignes::ImageEnCours) {
            l.Image = TRepereLignes::ImageEnCours;
            vue.LigneModifiee(i, ChangementLigne::Image);
        }
    }
}
