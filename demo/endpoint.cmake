# The demo service endpoint: a library used by the tests and the test service, and the demo server program.
if(WIN32)
    add_library(demo_service STATIC ${CMAKE_CURRENT_LIST_DIR}/PointService.cpp)
    target_link_libraries(demo_service PUBLIC plateforme_socket protocole_pur commun ws2_32)

    add_executable(DemoServeur ${CMAKE_CURRENT_LIST_DIR}/DemoServeur.cpp)
    target_link_libraries(DemoServeur PRIVATE demo_service)
endif()
