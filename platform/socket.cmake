# The non-blocking client socket stand-in (Winsock 2, events through a hidden window of the creating thread), and
# the calls other threads post to a thread the same way.
add_library(plateforme_socket STATIC ${CMAKE_CURRENT_LIST_DIR}/ClientSocket.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/ClientSocketWinsock.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/AppelsDifferes.cpp)
target_link_libraries(plateforme_socket PUBLIC commun ws2_32)
