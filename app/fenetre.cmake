# The console's window: start-up, watch cycle and selection (library, so tests can drive it in process),
# and the program itself.
if(WIN32)
    add_library(app_fenetre STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FVavovirudEzedivu.cpp
        ${CMAKE_CURRENT_LIST_DIR}/JournalConsole.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CycleSurveillance.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CycleSimultane.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RedemarragesDuCycle.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ServeursEnMaintenance.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SelectionServeurs.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ImagesEtat.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FriseConsole.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EtatExterieur.cpp)
    target_link_libraries(app_fenetre PUBLIC app_noyau_pur surveillance plateforme_ui commun env protocole recuperation)

    add_executable(VavovirudEzedivu WIN32 ${CMAKE_CURRENT_LIST_DIR}/main.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VavovirudEzedivu.rc)
    target_link_libraries(VavovirudEzedivu PRIVATE app_fenetre)
    # The event log's message table, when the toolchain could compile it (env/CMakeLists.txt).
    if(TARGET env_messages)
        target_sources(VavovirudEzedivu PRIVATE $<TARGET_OBJECTS:env_messages>)
    endif()
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/VavovirudEzedivu.rc PROPERTIES
        OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/VavovirudEzedivu.ico;${CMAKE_CURRENT_LIST_DIR}/VavovirudEzedivu.manifest")
endif()
