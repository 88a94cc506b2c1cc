#include "env/FileEvenements.h"

#include <chrono>
#include <utility>

bool TFileEvenements::Ajoute(TEvenementEnAttente evenement) noexcept
{
    try {
        std::lock_guard<std::mutex> garde(Verrou);
        if (!evenement.Fin && Attente.size() >= Capacite) {
            ++NombrePerdues;
            return false;
        }
        Attente.push_back(std::move(evenement));
    } catch (...) {
        return false;
    }
    Arrivee.notify_one();
    return true;
}

TEvenementEnAttente TFileEvenements::Prend()
{
    std::unique_lock<std::mutex> garde(Verrou);
    Arrivee.wait(garde, [this] { return !Attente.empty(); });
    TEvenementEnAttente suivant = std::move(Attente.front());
    Attente.pop_front();
    EnCours = true;
    return suivant;
}

void TFileEvenements::Fait() noexcept
{
    {
        std::lock_guard<std::mutex> garde(Verrou);
        EnCours = false;
    }
    Videe.notify_all();
}

bool TFileEvenements::AttendVide(uint32_t delaiMs)
{
    std::unique_lock<std::mutex> garde(Verrou);
    return Videe.wait_for(garde, std::chrono::milliseconds(delaiMs), [this] { return Attente.empty() && !EnCours; });
}

uint32_t TFileEvenements::Perdues() const noexcept
{
    std::lock_guard<std::mutex> garde(Verrou);
    return NombrePerdues;
}
