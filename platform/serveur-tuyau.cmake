# The server end of the service's pipe to its consoles: bytes only, every operation overlapped on a thread of its own.
add_library(plateforme_serveur_tuyau STATIC ${CMAKE_CURRENT_LIST_DIR}/ServeurTuyau.cpp)
target_link_libraries(plateforme_serveur_tuyau PUBLIC commun advapi32)
