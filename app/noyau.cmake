# The console's core: the strip's tooltip text (native too).
add_library(app_noyau_pur STATIC InfoBulleFrise.cpp)
target_link_libraries(app_noyau_pur PUBLIC surveillance_pur)
