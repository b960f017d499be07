/*
 * Turns a Failure into words for messages and a status panel. A table holds, for each kind, a
 * whole reason and a short form, and is indexed by the kind's number. failureText fills the whole
 * reason's placeholders from the failure's seconds, count, size or detail, and failureShortText
 * fills the short one. cannotShowText joins the two into the panel's two-line text.
 */
#include "pictures/failuretext.h"

#include "base/filenames.h"

#include <array>

namespace {

struct Words
{
    // Kept only so the static assertion can check that each row stands at its kind's index.
    FailureKind kind;
    // The whole reason; %1 and %2 stand for the failure's detail (in
    // brackets, or a given other text when it has none), its size or its
    // numbers, and a mount point last.
    QLatin1StringView whole;
    // Rows with an empty brief make cannotShowText fall back to one line carrying the whole
    // reason.
    QLatin1StringView brief; // empty: no short form; %1 a mount point
};

// Every kind's words, in the order of the kinds.
constexpr std::array<Words, 20> Table {{
        {FailureKind::None, QLatin1StringView(""), QLatin1StringView("")},
        {FailureKind::FileMissing, QLatin1StringView("the file is missing"),
         QLatin1StringView("file missing")},
        {FailureKind::EmptyFile, QLatin1StringView("the file is empty"),
         QLatin1StringView("empty file")},
        {FailureKind::NotAFile, QLatin1StringView("it is not a file"),
         QLatin1StringView("not a file")},
        {FailureKind::Folder, QLatin1StringView("it is a folder, not a file"),
         QLatin1StringView("a folder")},
        {FailureKind::CannotRead, QLatin1StringView("the file cannot be read"),
         QLatin1StringView("cannot read it")},
        {FailureKind::NotAnswering,
         QLatin1StringView("the file is not answering (nothing came from it for %1 s)"),
         QLatin1StringView("the file is not answering")},
        {FailureKind::MountNotAnswering,
         QLatin1StringView("%2 is not answering (nothing came from the file for %1 s)"),
         QLatin1StringView("%1 is not answering")},
        {FailureKind::TooManyNotAnswering,
         QLatin1StringView("%3 is not answering (%1 reads of its files held for %2 s)"),
         QLatin1StringView("%1 is not answering")},
        {FailureKind::NotAPicture,
         QLatin1StringView("it is not a picture in a format this program shows"),
         QLatin1StringView("not a picture")},
        {FailureKind::Damaged, QLatin1StringView("the picture is damaged or incomplete"),
         QLatin1StringView("damaged picture")},
        {FailureKind::TooLarge,
         QLatin1StringView("the picture is too large to show (%1 x %2 pixels)"),
         QLatin1StringView("too large")},
        {FailureKind::TooManyScans, QLatin1StringView("the picture has too many scans to show"),
         QLatin1StringView("too many scans")},
        {FailureKind::TooManyMarkers, QLatin1StringView("the picture has too many markers to show"),
         QLatin1StringView("too many markers")},
        {FailureKind::OutOfMemory, QLatin1StringView("not enough memory to show it"),
         QLatin1StringView("not enough memory")},
        {FailureKind::UnsupportedJpeg,
         QLatin1StringView("a kind of JPEG this program does not show"),
         QLatin1StringView("unsupported JPEG")},
        {FailureKind::Unreadable, QLatin1StringView("the picture could not be read"),
         QLatin1StringView("unreadable")},
        {FailureKind::NoFileThere, QLatin1StringView("the file list has no file at that place"),
         QLatin1StringView("no file there")},
        {FailureKind::UnsupportedKind,
         QLatin1StringView("a kind of picture this program does not show"),
         QLatin1StringView("unsupported format")},
        {FailureKind::Stopped, QLatin1StringView("the read was stopped"), QLatin1StringView("")},
}};

constexpr bool inKindOrder()
{
    for (size_t i = 0; i < Table.size(); ++i) {
        if (size_t(Table[i].kind) != i)
            return false;
    }
    return true;
}
// Row i must hold kind i, and Stopped must fill the last row, so that wordsFor can index by kind.
// Reordering the rows, or adding a kind before Stopped without its row, fails the build.
static_assert(inKindOrder() && size_t(FailureKind::Stopped) + 1 == Table.size(),
              "one row for every kind, in order");

const Words &wordsFor(FailureKind kind)
{
    // std::array::at throws std::out_of_range for a kind number past the table instead of reading
    // beyond it.
    return Table.at(size_t(kind));
}

} // namespace

QString failureText(const Failure &failure)
{
    const QString whole(wordsFor(failure.kind).whole);
    switch (failure.kind) {
    case FailureKind::NotAnswering:
        return whole.arg(failure.seconds);
    case FailureKind::MountNotAnswering:
        // QString::arg fills the lowest-numbered placeholder first, so seconds go to %1 and the
        // mount's name to %2, even though %2 comes first in the text.
        return whole.arg(failure.seconds).arg(visibleFileName(failure.detail));
    case FailureKind::TooManyNotAnswering:
        // The three values fill %1, %2 and %3 in turn: 12 reads held for 30 s on /mnt/photos gives
        // "/mnt/photos is not answering (12 reads of its files held for 30 s)".
        return whole.arg(failure.count).arg(failure.seconds).arg(visibleFileName(failure.detail));
    case FailureKind::TooLarge:
        return whole.arg(failure.size.width()).arg(failure.size.height());
    case FailureKind::Damaged:
        // Told what is damaged, it says that in place of "or incomplete".
        return failure.detail.isEmpty()
                       ? whole
                       : QStringLiteral("the picture is damaged (%1)").arg(failure.detail);
    case FailureKind::Unreadable:
        // The reader's own words, when it gave any, stand for themselves.
        return failure.detail.isEmpty() ? whole : failure.detail;
    default:
        break;
    }
    // Other kinds add any detail in brackets, as in "the file cannot be read (permission denied)";
    // without a detail the table's words stand alone.
    return failure.detail.isEmpty() ? whole : QStringLiteral("%1 (%2)").arg(whole, failure.detail);
}

QString failureShortText(const Failure &failure)
{
    // The reader's own words have no short form.
    if (failure.kind == FailureKind::Unreadable && !failure.detail.isEmpty())
        return {};
    const QString brief(wordsFor(failure.kind).brief);
    // Only these two briefs hold a placeholder, and it is filled with the mount point taken from
    // the detail.
    if (failure.kind == FailureKind::MountNotAnswering
        || failure.kind == FailureKind::TooManyNotAnswering)
        return brief.arg(visibleFileName(failure.detail));
    return brief;
}

QString cannotShowText(const QString &shown, const Failure &failure)
{
    const QString whole = failureText(failure);
    const QString brief = failureShortText(failure);
    // An empty or identical short form gives a single line. For example, Unreadable with the
    // reader's own words has no brief, so those words follow the colon.
    if (brief.isEmpty() || brief == whole)
        return QStringLiteral("Cannot show %1: %2").arg(shown, whole);
    // Every row with a non-empty brief also has a non-empty whole, so this string has a first
    // character to capitalise.
    QString second = whole;
    second[0] = second.at(0).toUpper();
    // TooLarge gives "Cannot show a.jpg: too large", then a line break, then "The picture is too
    // large to show (90000 x 90000 pixels)".
    return QStringLiteral("Cannot show %1: %2\n%3").arg(shown, brief, second);
}
