#pragma once

#include "pictures/metafile/bytereader.h"

#include <optional>

namespace metafile {

// The header of one EMF+ record inside a comment, read the same way by the
// scan for EMF+ drawing and the player: type, flags, the record's size and
// the size of its data, both in bytes.
struct EmfPlusRecordHeader
{
    quint16 type = 0;
    quint16 flags = 0;
    qint64 size = 0;
    qint64 dataSize = 0;
};

// The header at off; nothing when the record is shorter than its header or
// longer than the records left.
std::optional<EmfPlusRecordHeader> readEmfPlusRecordHeader(const ByteReader &records, qint64 off);

} // namespace metafile
