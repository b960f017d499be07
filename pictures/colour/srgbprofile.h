#pragma once

#include <QByteArray>

namespace colour {

// Whether an RGB profile describes sRGB: a matrix and three curves (no
// tables of its own), its colorants and curves within a small tolerance of
// sRGB's, whatever its name, version or layout. Most camera and phone
// photos carry one; they are then treated as untagged photos are.
[[nodiscard]] bool describesSrgb(const QByteArray &icc);

} // namespace colour
