#pragma once

#include <QStringList>

// Sorts names as a file manager does: ignoring case, with numbers in their
// natural order (img2 before img10).
void sortNaturally(QStringList &names);
