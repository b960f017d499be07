/*
 * Reads the header of one EMF+ record, refusing one that claims less than its own header or runs
 * past the records, so a caller stepping by size always moves forward.
 */
#include "pictures/metafile/emfplus/emfplusrecord.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"

namespace metafile {

std::optional<EmfPlusRecordHeader> readEmfPlusRecordHeader(const ByteReader &records, qint64 off)
{
    if (!records.has(off, emfplus::RecordHeaderSize))
        return std::nullopt;
    EmfPlusRecordHeader header;
    header.type = records.u16(off);
    header.flags = records.u16(off + 2);
    header.size = records.u32(off + 4);
    header.dataSize = records.u32(off + 8);
    if (header.size < emfplus::RecordHeaderSize || !records.has(off, header.size))
        return std::nullopt;
    return header;
}

} // namespace metafile
