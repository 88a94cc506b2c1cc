# The console's core: durations, the selection file's lines, the command line (all three native too), whole-file helpers,
# the restart switch and the per-server monitor.
add_library(app_noyau_pur STATIC TexteDuree.cpp FichierSelection.cpp ArgumentsConsole.cpp PanneGenerale.cpp
                                  LimiteTentatives.cpp Frise.cpp InfoBulleFrise.cpp EtatGlobal.cpp AvisCycle.cpp)
target_link_libraries(app_noyau_pur PUBLIC commun_pur)
if(WIN32)
    add_library(app_noyau STATIC FichierEntier.cpp EtatConsole.cpp SurveilleUnServeur.cpp)
    target_link_libraries(app_noyau PUBLIC app_noyau_pur commun env protocole recuperation)
endif()
