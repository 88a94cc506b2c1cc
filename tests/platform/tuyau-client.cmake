ajoute_test(NAME test_client_tuyau SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestClientTuyau.cpp LIBS plateforme_tuyau_client
            TIMEOUT 60)
