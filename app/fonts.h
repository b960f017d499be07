#pragma once

#include <QFont>
#include <QStringList>

// The fonts the windows were designed with, with the closest fonts a Linux
// desktop has after them. Sizes are in points at 96 pixels per inch and are
// set in pixels, so that text takes the room it was designed for whatever the
// screen's font settings.
namespace fonts {

// The default sans-serif of the windows (8.25 points unless said).
[[nodiscard]] QFont sansSerif(double points = 8.25, bool bold = false);
// "Verdana" and its nearest neighbours.
[[nodiscard]] QFont verdana(double points, bool bold = false, bool italic = false,
                            bool underline = false);
// A decorative italic script for titles.
[[nodiscard]] QFont decorative(double points);

} // namespace fonts
