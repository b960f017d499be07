#pragma once

#include "pictures/metafile/bytereader.h"

#include <optional>

namespace metafile {

// One record of an EMF's list, read the same way by the EMF+ scan and the
// player: its type and the whole record, header included.
struct EmfRecord
{
    quint32 type = 0;
    ByteReader record;
    qint64 size = 0; // in bytes
};

// The record at off; nothing when it is damaged, cut short or the end
// record.
std::optional<EmfRecord> readEmfRecord(const ByteReader &data, qint64 off);

} // namespace metafile
