#pragma once
// The tooltip of a strip's bucket: its time range and what happened in it.
#include "watch/Frise.h"

#include <string>

// debut and fin: the bucket's bounds as the caller writes dates. UTF-8, one line per fact.
[[nodiscard]] std::string TexteInfoBulleFrise(const TResumeSeau &seau, const std::string &debut,
                                              const std::string &fin);
