# The console's window, in process, and the whole program run from tests.
if(WIN32)
    add_library(outils_fenetre STATIC TestFenetreOutils.cpp OutilsProgramme.cpp)
    target_link_libraries(outils_fenetre PUBLIC app_fenetre gmock)

    add_executable(FermeFenetre FermeFenetre.cpp)

    ajoute_test(NAME test_fenetre SOURCES TestFenetreDemarrage.cpp TestFenetreComposants.cpp TestSelectionServeurs.cpp
                TestFenetreDestruction.cpp TestFenetreEchelle.cpp TestUiMemo.cpp
                LIBS outils_fenetre outils_recuperation TIMEOUT 120)
    add_dependencies(test_fenetre VavovirudEzedivu)
    # The taskbar button's picture and the notification-area icon, through their seams and in Wine's own shell,
    # whose tray it counts: one such test at a time.
    ajoute_test(NAME test_etat_exterieur SOURCES TestEtatExterieur.cpp FauxShell.cpp LIBS plateforme_ui TIMEOUT 120)
    set_tests_properties(test_etat_exterieur PROPERTIES RESOURCE_LOCK zone_notification)
    ajoute_test(NAME test_cycle SOURCES TestCycleSurveillance.cpp TestBoucleConsole.cpp LIBS outils_fenetre demo_service
                TIMEOUT 180)
    ajoute_test(NAME test_cycle_simultane SOURCES TestCycleSimultane.cpp LIBS outils_fenetre demo_service psapi
                TIMEOUT 480)
    ajoute_test(NAME test_cycle_resolution SOURCES TestResolutionCycle.cpp LIBS outils_fenetre demo_service
                TIMEOUT 240)
    ajoute_test(NAME test_regles_redemarrage SOURCES TestReglesRedemarrageConsole.cpp LIBS outils_fenetre demo_service
                TIMEOUT 240)
    ajoute_test(NAME test_maintenance_console SOURCES TestMaintenanceConsole.cpp LIBS outils_fenetre demo_service
                TIMEOUT 240)
    add_dependencies(test_maintenance_console MaintenanceServeur)
    ajoute_test(NAME test_frise_console SOURCES TestFriseConsole.cpp LIBS outils_fenetre demo_service TIMEOUT 240)
    ajoute_test(NAME test_etat_exterieur_console SOURCES TestEtatExterieurConsole.cpp FauxShell.cpp
                LIBS outils_fenetre demo_service TIMEOUT 240)
    # One watch per computer: the console and the watch's service, through the console's seams.
    ajoute_test(NAME test_service_console SOURCES TestServiceConsole.cpp LIBS outils_fenetre demo_service TIMEOUT 180)
    # The console as the service's window: the service's watch and its pipe in the test's own process.
    ajoute_test(NAME test_console_miroir SOURCES TestConsoleMiroir.cpp LIBS outils_fenetre demo_service TIMEOUT 240)
    ajoute_test(NAME test_bout_en_bout_programme SOURCES TestBoutEnBoutProgramme.cpp TestFinDeSession.cpp
                TestRessourcesProgramme.cpp
                LIBS outils_fenetre outils_recuperation demo_service TIMEOUT 120)
    add_dependencies(test_bout_en_bout_programme VavovirudEzedivu)
    # Each points the user's Personal folder (one registry value for the whole prefix) at a folder of its own;
    # test_fenetre also sets the screen's dpi of the prefix for a moment.
    set_tests_properties(test_fenetre test_cycle test_cycle_simultane test_cycle_resolution
                         test_regles_redemarrage test_maintenance_console test_frise_console
                         test_etat_exterieur_console test_service_console test_console_miroir
                         test_bout_en_bout_programme
                         PROPERTIES RESOURCE_LOCK dossier_personnel)

    # Figures for tools/bench-console.sh (not a test).
    add_executable(BenchConsole bench/BenchConsole.cpp)
    target_link_libraries(BenchConsole PRIVATE app_fenetre demo_service psapi)
    add_dependencies(BenchConsole VavovirudEzedivu MaintenanceServeur)
    # Figures of the journal's pane and log file, one line against a batch (not a test).
    add_executable(BenchJournal bench/BenchJournal.cpp)
    target_link_libraries(BenchJournal PRIVATE app_fenetre)
    # Figures of the watch run as a Windows service, for tools/bench-service.sh (not a test).
    add_executable(BenchService bench/BenchService.cpp)
    target_link_libraries(BenchService PRIVATE app_fenetre outils_service_sous_son_nom psapi)
    add_dependencies(BenchService VavovirudEzedivu)

    # The service Zarazururaz and Rezizaz processes: one test at a time across the whole suite.
    ajoute_test(NAME test_bout_en_bout_redemarrage SOURCES TestBoutEnBoutRedemarrage.cpp
                LIBS outils_fenetre outils_recuperation demo_service TIMEOUT 240)
    set_tests_properties(test_bout_en_bout_redemarrage PROPERTIES RESOURCE_LOCK "service_zarazururaz;dossier_personnel")
    add_dependencies(test_bout_en_bout_redemarrage Rezizaz)
    ajoute_test(NAME test_evenements_historique SOURCES TestEvenementsEtHistorique.cpp
                LIBS outils_fenetre demo_service outils_fichier_tenu TIMEOUT 120)
    set_tests_properties(test_evenements_historique PROPERTIES RESOURCE_LOCK dossier_personnel)
    add_dependencies(test_evenements_historique TientFichier)
    # The real program's reports to Wine's event log, read from its standard error.
    add_test(NAME test_evenements_programme
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/evenements-programme-wine.sh $<TARGET_FILE:VavovirudEzedivu>
                     $<TARGET_FILE:FermeFenetre>)
    set_tests_properties(test_evenements_programme PROPERTIES ENVIRONMENT "VE_BUILD=${VE_BUILD_DIR};VE_LARGEUR=${VE_LARGEUR}" TIMEOUT 120
                         RESOURCE_LOCK dossier_personnel)
    # Waits the real 120 s of failure: about 2.5 minutes, more on a busy machine.
    ajoute_test(NAME test_bout_en_bout_redemarrage_reel SOURCES TestBoutEnBoutRedemarrageReel.cpp
                LIBS outils_fenetre outils_recuperation demo_service TIMEOUT 420)
    set_tests_properties(test_bout_en_bout_redemarrage_reel PROPERTIES
                         RESOURCE_LOCK "service_zarazururaz;dossier_personnel")
    add_dependencies(test_bout_en_bout_redemarrage_reel Rezizaz VavovirudEzedivu)
endif()
if(WIN32)
    # The watch's service under its real name, installed, run, stopped and removed in a Wine prefix of the test's
    # own (its consoles would see the service in the shared one); the restart waits the real 120 s.
    add_library(outils_service_sous_son_nom STATIC ServiceSousSonNom.cpp)
    target_link_libraries(outils_service_sous_son_nom PUBLIC service)
    add_executable(test_bout_en_bout_service TestBoutEnBoutService.cpp)
    target_link_libraries(test_bout_en_bout_service PRIVATE outils_fenetre outils_recuperation demo_service
                          outils_service_sous_son_nom gmock gtest_main)
    add_dependencies(test_bout_en_bout_service VavovirudEzedivu ServiceSurveillance)
    add_test(NAME test_bout_en_bout_service
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/service-bout-en-bout-wine.sh
                     $<TARGET_FILE:test_bout_en_bout_service>)
    set_tests_properties(test_bout_en_bout_service PROPERTIES
                         ENVIRONMENT "VE_BUILD=${VE_BUILD_DIR};VE_LARGEUR=${VE_LARGEUR}" TIMEOUT 600)
    # The watch's service host, run by the test as the Service Control Manager runs the service's main.
    ajoute_test(NAME test_hote_service SOURCES TestHoteService.cpp LIBS app_service demo_service plateforme_tuyau_client
                TIMEOUT 180)
endif()
