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

// Where the screen's profile comes from: the file named by
// FOTRINA_DISPLAY_PROFILE when set, else the X11 root window's _ICC_PROFILE
// (set by colour managers) when the program runs on X11, else nowhere (sRGB).
struct ScreenProfilePlace
{
    QString path;
    bool x11 = false;
};

// Works out the place. Call on the GUI thread.
[[nodiscard]] ScreenProfilePlace screenProfilePlace();

// The profile the screen's pictures are converted to, read from `place`
// (the root window through a connection of its own) and checked: a profile
// that cannot be used as a screen's, too large or out of proportion
// included, is taken as sRGB, and `why` (when given) says why. May take a
// while: call it off the GUI thread.
[[nodiscard]] ScreenProfile readScreenProfile(const ScreenProfilePlace &place,
                                              QString *why = nullptr);
// The same from the place worked out now (on the GUI thread).
[[nodiscard]] ScreenProfile readScreenProfile(QString *why = nullptr);

} // namespace colour
