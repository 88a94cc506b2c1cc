ajoute_test(NAME test_app_noyau_pur SOURCES TestTexteDuree.cpp TestLignesSelection.cpp TestArgumentsConsole.cpp
            TestReglesRedemarrage.cpp TestFrise.cpp
            LIBS app_noyau_pur)
if(WIN32)
    ajoute_test(NAME test_app_noyau SOURCES TestFichierEntier.cpp TestSurveilleUnServeur.cpp LIBS app_noyau)
endif()
if(NOT WIN32)
    # Figures of the timeline strip: bytes per row, Note, a cell drawn (not a test).
    add_executable(BenchFrise bench/BenchFrise.cpp)
    target_link_libraries(BenchFrise PRIVATE app_noyau_pur)
endif()
