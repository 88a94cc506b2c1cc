#pragma once
// The six 16 x 16 row state pictures of the server list.
#include "platform/UiImageList.h"

#include <cstdint>

// Creates the list and draws, in index order: empty, black question mark, green disc, yellow warning
// triangle, red disc with a white cross, blue disc with two white bars. 0 or the Windows error code.
[[nodiscard]] uint32_t CreeImagesEtat(TUiImageList &images) noexcept;
