#pragma once

#include <QByteArray>

#include <array>
#include <optional>

namespace colour {

// A chromaticity (CIE x, y).
struct Chromaticity
{
    double x = 0;
    double y = 0;
};

// Where an RGB space's white and its three primaries lie.
struct Primaries
{
    Chromaticity white;
    Chromaticity red;
    Chromaticity green;
    Chromaticity blue;
};

// How stored values become light: a pure power per channel, or one of the
// standard curves with a linear toe.
struct Transfer
{
    enum class Kind { Power, Srgb, Bt709, Linear };
    Kind kind = Kind::Power;
    std::array<double, 3> gamma {2.2, 2.2, 2.2}; // decoding exponents, for Power
};

// An RGB colour space as code points of ITU-T H.273 name it (PNG's cICP,
// HEIF's and AVIF's nclx, JPEG XL's enumerated spaces).
struct CodedColours
{
    Primaries primaries;
    Transfer transfer;
};

// The colours of H.273 code points for primaries and transfer, for those
// whose light a screen shows as stored; none for others (unknown codes,
// and the high dynamic range curves, which need tone mapping).
[[nodiscard]] std::optional<CodedColours> codedColours(int primaries, int transfer);

// An ICC profile for the space, or empty when the values make none (an
// exponent out of 0.1 ... 10, primaries lcms cannot solve for).
[[nodiscard]] QByteArray rgbProfile(const Primaries &primaries, const Transfer &transfer);

} // namespace colour
