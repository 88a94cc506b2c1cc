#include "watch/LectureFrise.h"

#include "common/Possede.h"
#include "common/Textes.h"
#include "env/FichierPartage.h"
#include "platform/ThreadTravail.h"

#include <exception>
#include <memory>

namespace {
// Far above the history's own cut (5 MB): a file beyond it is not the console's and is left alone.
constexpr uint64_t TailleMaxLue = 64ull << 20;

class TLectureFrise : public TThreadTravail
{
  public:
    TLectureFrise(std::string chemin, const TFormatDateLocale &format, int64_t depuisMs, int64_t jusquaMs,
                  HWND fenetre, UINT message)
        : Chemin(std::move(chemin)), Format(format), Depuis(depuisMs), Jusqua(jusquaMs), Fenetre(fenetre),
          Message(message)
    {
    }
    [[nodiscard]] uint32_t Demarre() noexcept { return Lance(); }

  private:
    void Execute() noexcept override
    {
        try {
            std::string contenu;
            if (LitHistoriqueEntier(Chemin, contenu) != 0)
                return;
            auto lecture = std::make_unique<TLectureHistorique>(LitHistorique(contenu, Format, Depuis, Jusqua));
            // The window takes the result; once it is gone nobody will, and it is freed here.
            if (::PostMessageA(Fenetre, Message, 0, reinterpret_cast<LPARAM>(lecture.get())))
                (void)lecture.release();
        } catch (const std::exception &) {
            // Without memory for the history the strips stay grey for the time before the console ran.
        }
    }

    const std::string Chemin;
    const TFormatDateLocale Format;
    const int64_t Depuis, Jusqua;
    const HWND Fenetre;
    const UINT Message;
};
} // namespace

uint32_t LitHistoriqueEntier(const std::string &chemin, std::string &contenu) noexcept
{
    contenu.clear();
    // Writers hold the file for a line at a time and let others read: reading never keeps them waiting.
    THandleFichier fichier(::CreateFileA(chemin.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!fichier)
        return DerniereErreurOu(ERROR_OPEN_FAILED);
    return LitFichierOuvert(fichier.get(), TailleMaxLue, contenu);
}

uint32_t LanceLectureFrise(const std::string &chemin, const TFormatDateLocale &format, int64_t depuisMs,
                           int64_t jusquaMs, HWND fenetre, UINT message) noexcept
{
    try {
        auto *thread = new TLectureFrise(chemin, format, depuisMs, jusquaMs, fenetre, message);
        if (const uint32_t code = thread->Demarre()) {
            delete thread;
            return code;
        }
        return 0;
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
