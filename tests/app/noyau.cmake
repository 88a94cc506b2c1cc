ajoute_test(NAME test_app_noyau_pur SOURCES TestFrise.cpp LIBS app_noyau_pur)
