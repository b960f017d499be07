#pragma once

#include <QString>
#include <QStringList>

class QByteArray;

// Reading the Help menu's text files. Nothing here ever writes to them.
namespace textfile {

// Files larger than this are refused: they are a few kilobytes of prose.
inline constexpr qint64 MaxBytes = 4 * 1024 * 1024;

// Bytes to text: valid UTF-8 (or a file with a UTF-16/32 byte order mark) as
// such, anything else as Windows-1252, the 8-bit code page the texts were
// first written in.
[[nodiscard]] QString decode(const QByteArray &bytes);

// The text a box shows for a file's bytes: every line, the last one included,
// followed by CR LF, whether or not the file ends with a line end; a line ends
// at CR LF, LF or CR. An empty file gives an empty text.
[[nodiscard]] QString boxText(const QByteArray &bytes);

// Lines longer than this are broken before they reach a text box: a box
// lays out one line in time that grows with the square of its length when
// it holds no blank, and no prose line comes near it.
inline constexpr qsizetype MaxLineChars = 1024;

// The text with every line longer than MaxLineChars broken into lines of at
// most that many characters (CR LF between them), after its last blank
// where the piece has one in its second half. Other lines stay as they are.
[[nodiscard]] QString breakLongLines(const QString &text);

struct Result
{
    QString text; // what the box shows: the file's lines (long ones broken), or the error below
    QString path; // the file that was read, or that failed to read
    QString error; // empty when the file was read
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Reads `name` from the first of `folders` that holds it. When it cannot be
// read, the text says plainly which file and why, so the dialog still opens.
[[nodiscard]] Result read(const QString &name, const QStringList &folders);

// Where the texts are looked for: the working folder first, then the
// program's own folder, then the data folder of an installed program
// (<program folder>/../share/fotrina), so that Help works however it starts.
[[nodiscard]] QStringList folders();

} // namespace textfile
