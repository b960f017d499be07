#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace colour {

// The colours the screen shows, as an ICC profile: empty for sRGB. The id
// tells profiles apart cheaply (0 for sRGB), so pictures converted for one
// screen profile are never shown for another.
struct ScreenProfile
{
    QByteArray icc;
    quint64 id = 0;

    [[nodiscard]] bool isSrgb() const { return icc.isEmpty(); }
    friend bool operator==(const ScreenProfile &a, const ScreenProfile &b) { return a.id == b.id; }
};

// A screen profile of these bytes; sRGB when they are empty.
[[nodiscard]] ScreenProfile screenProfileFrom(const QByteArray &icc);

// The profile the screen's pictures are converted to: the file named by
// FOTRINA_DISPLAY_PROFILE when set, else the X11 root window's _ICC_PROFILE
// (set by colour managers), else sRGB. A profile that cannot be used as a
// screen's is ignored, and `why` (when given) says so. Call on the GUI thread.
[[nodiscard]] ScreenProfile readScreenProfile(QString *why = nullptr);

} // namespace colour
