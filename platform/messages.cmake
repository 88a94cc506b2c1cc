# The messages a queue flooded with posted messages would hold back (input, painting, timers, the quit request).
add_library(plateforme_messages STATIC ${CMAKE_CURRENT_LIST_DIR}/MessagesRetenus.cpp)
target_link_libraries(plateforme_messages PUBLIC user32)
