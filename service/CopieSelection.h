#pragma once
// The installing administrator's selection (the servers they ticked, VavovirudEzedivu.dat in their Personal folder)
// copied into the service's folder when it has none: without it the service's first start would check every row,
// restarting servers the administrator had unticked.
#include "service/SecuriteObjet.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct TBilanSelection
{
    enum class TIssue
    {
        DejaPresente, // the folder has one: kept
        Copiee,
        SansSource, // the administrator has none (or no Personal folder)
    };
    TIssue Issue = TIssue::SansSource;
    size_t Serveurs = 0; // names in the copy (one per line)
};

// Copies `source` to `destination` when `destination` does not exist, the copy created with `sddl` as its owner
// and access list. 0, or the system's error code (the source unreadable, the copy not written).
[[nodiscard]] uint32_t CopieSelection(const std::string &source, const std::string &destination,
                                      const std::string &sddl, TBilanSelection &bilan) noexcept;
