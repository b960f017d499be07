#pragma once

#include <QtGlobal>

// Which of Next and Previous are enabled.
struct NavButtons
{
    bool next = false;
    bool previous = false;
    friend bool operator==(const NavButtons &, const NavButtons &) = default;
};

// Next and Previous for a position in a list of imageCount files: three
// tests in order, a later one overriding an earlier; when none holds both
// keep their state. With n >= 2 files only Next is on at the first, only
// Previous at the last, both in between; with one file both are off.
[[nodiscard]] NavButtons navButtonsFor(qint64 index, qint64 imageCount, NavButtons current);
