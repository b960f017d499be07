#pragma once

#include <QtGlobal>

#include <functional>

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

// The four stepping buttons.
struct StepButtons
{
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
    friend bool operator==(const StepButtons &, const StepButtons &) = default;
};

// What the buttons may offer: each one the rules above turn on stays on only
// while the entry it steps to (0, index - 1, index + 1, imageCount - 1) names
// a file of the table the steps read, so no button offers a step that does
// nothing. Right after a file click the table matches the list and nothing is
// taken away; after SET or a folder change it may no longer.
[[nodiscard]] StepButtons offeredSteps(StepButtons wanted, qint64 index, qint64 imageCount,
                                       const std::function<bool(qint64)> &hasName);
