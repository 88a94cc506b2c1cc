# Rezizaz.exe: the test service (tests and demo only, not the product).
if(WIN32)
    # Its settings in the registry, shared with the tests that set them.
    add_library(rezizaz_configuration STATIC ${CMAKE_CURRENT_LIST_DIR}/RezizazConfiguration.cpp)
    target_link_libraries(rezizaz_configuration PUBLIC commun advapi32)

    add_executable(Rezizaz
        ${CMAKE_CURRENT_LIST_DIR}/Rezizaz.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RezizazInstallation.cpp)
    target_link_libraries(Rezizaz PRIVATE demo_service rezizaz_configuration commun advapi32)
endif()
