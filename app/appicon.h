#pragma once

#include <QIcon>

// The program's icon, in its 32 x 32 and 16 x 16 images.
[[nodiscard]] QIcon appIcon();

// For a window that has no icon of its own: a blank one, since a window
// without any icon shows the program's.
[[nodiscard]] QIcon blankIcon();
