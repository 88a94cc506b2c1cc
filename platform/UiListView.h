#pragma once
// A report-style list view with check boxes, state images, sub-items and a data slot per row. Every
// ListView_* macro of the program lives in UiListView.cpp.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>

class TUiListView
{
  public:
    // Report style, check boxes, selection kept shown, captions not editable; 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur) noexcept;
    [[nodiscard]] HWND Handle() const noexcept { return Liste; }

    void AjouteColonne(const std::string &titre, int largeur) noexcept;
    void DefinitImagesPetites(HIMAGELIST images) noexcept;

    // Appends a row, its check box ticked or not; its index, or -1.
    int AjouteLigne(const std::string &libelle, int image, bool coche, LPARAM donnee) noexcept;
    [[nodiscard]] int NombreLignes() const noexcept;
    void SupprimeTout() noexcept;

    // Column 0 is the row's caption, 1 and up its sub-items.
    [[nodiscard]] std::string Texte(int ligne, int colonne) const;
    void DefinitTexte(int ligne, int colonne, const std::string &texte) noexcept;
    [[nodiscard]] int Image(int ligne) const noexcept;
    void DefinitImage(int ligne, int image) noexcept;
    [[nodiscard]] bool Coche(int ligne) const noexcept;
    void DefinitCoche(int ligne, bool coche) noexcept;
    [[nodiscard]] LPARAM Donnee(int ligne) const noexcept;
    void DefinitDonnee(int ligne, LPARAM donnee) noexcept;

    [[nodiscard]] int NombreColonnes() const noexcept;
    [[nodiscard]] int LargeurColonne(int colonne) const noexcept;
    [[nodiscard]] std::string TitreColonne(int colonne) const;

    // A cell's rectangle in the list's client area; false when the row or column does not exist.
    [[nodiscard]] bool RectCellule(int ligne, int colonne, RECT &cellule) const noexcept;
    // The row and column under a point of the client area; false when it is on no cell.
    [[nodiscard]] bool CelluleA(POINT point, int &ligne, int &colonne) const noexcept;
    // The cell, or the column on every row shown, is painted again at the next paint.
    void InvalideCellule(int ligne, int colonne) noexcept;
    void InvalideColonne(int colonne) noexcept;

    // Stops or resumes repainting around a long series of changes.
    void SuspendDessin(bool suspendu) noexcept;

  private:
    HWND Liste = nullptr; // a child window: destroyed with its parent
};
