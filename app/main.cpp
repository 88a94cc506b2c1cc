// The console's entry: the GUI application, its title, the main window and the message loop; or, started by the
// Service Control Manager, the watch's service.
#include "app/FVavovirudEzedivu.h"
#include "app/HoteService.h"
#include "common/ComparaisonAscii.h"
#include "common/Textes.h"
#include "platform/UiApplication.h"

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // Started by the Service Control Manager: the same watch, with no desktop.
    for (int i = 1; i < argc; ++i) {
        if (EgalSansCasseAscii(argv[i], SwitchService)) {
            std::vector<std::string> arguments;
            for (int j = 1; j < argc; ++j)
                if (j != i)
                    arguments.emplace_back(argv[j]);
            return ExecuteServiceSurveillance(std::move(arguments));
        }
    }
    TUiApplication application;
    if (application.Initialise() != 0)
        return 1;
    application.Titre = TexteAnsi("Surveille les services VESK");
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    TForm1 form1(std::move(arguments));
    if (form1.Cree(SW_SHOWDEFAULT) != 0)
        return 1;
    return application.Execute();
}
