# The console's window, which shows the watch and forwards the user's actions to it (library, so tests can drive it in
# process), and the program itself.
if(WIN32)
    add_library(app_fenetre STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FVavovirudEzedivu.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ImagesEtat.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FriseConsole.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MenuMaintenance.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ServiceConsole.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ConsoleMiroir.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EtatExterieur.cpp)
    target_link_libraries(app_fenetre PUBLIC app_noyau_pur surveillance plateforme_ui plateforme_tuyau_client commun env protocole
                                             recuperation)

    # The watch hosted by a Windows service, which the same program runs when the Service Control Manager starts it.
    add_library(app_service STATIC ${CMAKE_CURRENT_LIST_DIR}/HoteService.cpp)
    target_link_libraries(app_service PUBLIC surveillance plateforme_fenetre commun env advapi32)

    add_executable(VavovirudEzedivu WIN32 ${CMAKE_CURRENT_LIST_DIR}/main.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VavovirudEzedivu.rc)
    target_link_libraries(VavovirudEzedivu PRIVATE app_fenetre app_service)
    # The event log's message table, when the toolchain could compile it (env/CMakeLists.txt).
    if(TARGET env_messages)
        target_sources(VavovirudEzedivu PRIVATE $<TARGET_OBJECTS:env_messages>)
    endif()
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/VavovirudEzedivu.rc PROPERTIES
        OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/VavovirudEzedivu.ico;${CMAKE_CURRENT_LIST_DIR}/VavovirudEzedivu.manifest")
endif()
