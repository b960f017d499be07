#pragma once

#include <QIcon>

// The program's icon, in its 32 x 32 and 16 x 16 images.
[[nodiscard]] QIcon appIcon();
