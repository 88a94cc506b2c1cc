# The non-blocking client socket stand-in (Winsock 2, events through a hidden window of the creating thread).
add_library(plateforme_socket STATIC ${CMAKE_CURRENT_LIST_DIR}/ClientSocket.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/ClientSocketWinsock.cpp)
target_link_libraries(plateforme_socket PUBLIC commun protocole_pur ws2_32)
