#pragma once

#include <QStringList>

// Sorts names as a file manager does: ignoring case, with numbers in their
// natural order (img2 before img10), by the collation of the user's language
// (English for the "C" locale). Names equal but for case keep a fixed order.
// Safe on any thread.
void sortNaturally(QStringList &names);

// The same order, always through the collator's own sort keys (slower for
// names of plain ASCII, which sortNaturally keys itself, leaving the
// collator only the others).
void sortNaturallyByCollator(QStringList &names);
