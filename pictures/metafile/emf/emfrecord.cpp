/*
 * Reads one record at an offset, giving nothing when the header is cut short, the size is below
 * the header or runs past the data, or the type ends the file.
 */
#include "pictures/metafile/emf/emfrecord.h"

#include "pictures/metafile/emf/emfrecordtypes.h"

namespace metafile {

std::optional<EmfRecord> readEmfRecord(const ByteReader &data, qint64 off)
{
    if (!data.has(off, emf::RecordHeaderSize))
        return std::nullopt;
    const quint32 type = data.u32(off);
    const qint64 size = data.u32(off + 4);
    if (size < emf::RecordHeaderSize || !data.has(off, size) || type == EOF_)
        return std::nullopt;
    return EmfRecord {type, data.sub(off, size), size};
}

} // namespace metafile
