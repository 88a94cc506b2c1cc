#pragma once
// The decoded content of a service's information reply: its key lines and the numbers taken from them.
#include "protocol/Entete.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct TChampsInfoServeur
{
    std::string TexteW;      // "W": three numbers separated by ";"
    std::string TexteV;      // "V": two numbers separated by ";"
    std::string TextePetitV; // "v": one number
    int32_t NombreW1 = 0;
    int32_t NombreW2 = 0;
    int32_t NombreW3 = 0;
    int32_t NombreV1 = 0;
    int32_t NombreV2 = 0;
    int32_t NombrePetitV = 0;
    std::string TexteL;
    std::string TexteR;
    std::string TexteI;
    bool Drapeau6 = false;   // "6" is exactly "1"
    std::string DateService; // "D", shown as it is

    // Every decoded field back to empty, 0 or false.
    void EffaceChamps() noexcept;
    // Decodes the key lines of a reply's first payload; the last line of a key wins.
    void LitLignes(const char *texte, size_t taille);
    // Checks a received message and takes the numbers out of the texts; 0, 13 or the message's Param1.
    [[nodiscard]] uint32_t VerifieReponse(const TEntete &reponse) noexcept;
};

// Takes the first ";"-separated item off the front of the working text into nombre: 0 or 13 (nombre then 0).
[[nodiscard]] uint32_t LitNombre(std::string &travail, int32_t &nombre) noexcept;
