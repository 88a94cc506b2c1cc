# The console's end of the service's local pipe: opens it, checks its server, moves bytes on a thread of its own.
add_library(plateforme_tuyau_client STATIC ${CMAKE_CURRENT_LIST_DIR}/ClientTuyau.cpp)
target_link_libraries(plateforme_tuyau_client PUBLIC commun kernel32)
