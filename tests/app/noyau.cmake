ajoute_test(NAME test_app_noyau_pur SOURCES TestTexteDuree.cpp TestLignesSelection.cpp TestArgumentsConsole.cpp
            TestReglesRedemarrage.cpp TestFrise.cpp
            LIBS app_noyau_pur)
if(WIN32)
    ajoute_test(NAME test_app_noyau SOURCES TestFichierEntier.cpp TestSurveilleUnServeur.cpp LIBS app_noyau)
endif()
