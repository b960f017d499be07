#pragma once

#include <QByteArray>
#include <QString>

// File names on Linux are bytes. Qt decodes them as UTF-8 and cannot give
// back a name that is not UTF-8, so such a file could be neither listed nor
// opened. These helpers keep every byte: a byte that is not part of valid
// UTF-8 becomes a lone surrogate U+DC80..U+DCFF (the "surrogate escape"), and
// encodeFileName() turns the text back into the very same bytes.

// Bytes from the file system (a name or a whole path) as text.
[[nodiscard]] QString decodeFileName(const QByteArray &bytes);
// Text from decodeFileName() (or any ordinary text) as the bytes to hand to
// open(), opendir() and friends.
[[nodiscard]] QByteArray encodeFileName(const QString &name);
// The name as a user should see it: each undecodable byte written as \xHH,
// and each invisible control that would turn it and the text after it
// around (U+202A..U+202E, U+2066..U+2069) as \uHHHH.
[[nodiscard]] QString visibleFileName(const QString &name);
// Whether the name holds undecodable bytes (and so must be opened through
// encodeFileName, not through QFile's own name encoding).
[[nodiscard]] bool hasEscapedBytes(const QString &name);
