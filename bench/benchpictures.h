#pragma once

#include <QSize>
#include <QString>

// Pictures the benchmarks make for themselves, so they run on a fresh machine.
namespace benchpictures {

// A photo-like JPEG (smooth colour fields, edges and fine grain) of the given
// size, written once per run into a temporary folder; variant changes the
// picture, progressive writes it in progressive scans as cameras and phones
// export them.
QString photoJpeg(QSize size, bool progressive, int variant = 0);

// The folder the pictures are written into (removed at exit).
QString folder();

} // namespace benchpictures
