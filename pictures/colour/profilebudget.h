#pragma once

#include <QByteArray>
#include <QString>

namespace colour {

// What a profile may ask lcms to build: real camera, screen and press
// profiles stay far inside it. A profile past it is not given to lcms at
// all, because lcms builds whatever a profile describes, however long that
// takes and whatever it holds up meanwhile.
struct ProfileBudget
{
    static constexpr int MaxTags = 100; // as lcms itself allows
    // Multi-process elements over all of a profile's tags (real ones: 3 a tag).
    static constexpr int MaxProcessElements = 64;
    static constexpr int MaxChannels = 15;
    // Grid points times output channels, for one table and for all together.
    static constexpr qint64 MaxTableEntries = qint64(1) << 23;
    static constexpr qint64 MaxAllTableEntries = qint64(1) << 24;
};

enum class ProfileShape {
    Fits,
    Damaged, // the tag table or a table's size points past the bytes
    TooComplex, // past the budget
};

// Whether lcms may be given these profile bytes. Reads the tag table and
// the headers of the tags that make transforms, nothing else; never reads
// out of `icc`.
[[nodiscard]] ProfileShape profileShape(const QByteArray &icc);

// Why a picture's profile should not be given to lcms, or an empty string.
[[nodiscard]] QString profileOutOfProportion(const QByteArray &icc);

} // namespace colour
