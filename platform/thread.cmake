# The worker-thread stand-in.
add_library(plateforme_thread STATIC ${CMAKE_CURRENT_LIST_DIR}/ThreadTravail.cpp)
target_link_libraries(plateforme_thread PUBLIC commun)
