#pragma once
// What the end-to-end test and the benchmark of the watch's service share: they install it under its real name in a
// Wine prefix of their own, through the installation library with the real programs.
#include "service/SecuriteObjet.h"

#include <windows.h>

#include <string>

// Reads an object's security as the system does, except for the build's VavovirudEzedivu.exe and its folder, which
// it answers as a program folder made by an administrator would be (owner the Administrators, SYSTEM and the
// Administrators alone): Wine holds no owner or access list of its own for them. The two paths are set first.
void DefinitProgrammeSur(const std::string &executable, const std::string &dossier);
DWORD WINAPI LitSecuriteProgrammeSur(LPCSTR nom, SE_OBJECT_TYPE genre, SECURITY_INFORMATION quoi, PSID *proprietaire,
                                     PSID *groupe, PACL *dacl, PACL *sacl, PSECURITY_DESCRIPTOR *descripteur);

// The user's Personal folder as the registry gives it (Wine: the prefix's Documents, a link to HOME); empty when it
// cannot be read.
[[nodiscard]] std::string DossierPersonnelRegistre();

// The watch service's state from the manager (0 when it cannot be read, `erreur` saying why) and its process.
DWORD EtatService(DWORD *erreur = nullptr, DWORD *pid = nullptr);
// Whether the manager knows the watch service.
[[nodiscard]] bool ServiceInstalle();
