# The GUI stand-in: windows, list view, image list, text pane, buttons, status bar, panels, splitter, timer, and the
# shell's places that show the console's state outside its window (taskbar button, notification area).
add_library(plateforme_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/UiApplication.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiListView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiImageList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiMemo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiBouton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiBarreEtat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiPanneau.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiSeparateur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiDessinFrise.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiInfoBulle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiIcone.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiBarreDesTaches.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiZoneNotification.cpp)
target_link_libraries(plateforme_ui PUBLIC plateforme_fenetre comctl32 gdi32 user32 ole32 shell32 uuid)
# What a window with no control needs (the watch's message-only window): the window class and the timer.
add_library(plateforme_fenetre STATIC ${CMAKE_CURRENT_LIST_DIR}/UiFenetre.cpp ${CMAKE_CURRENT_LIST_DIR}/UiMinuterie.cpp)
target_link_libraries(plateforme_fenetre PUBLIC plateforme_messages user32)
