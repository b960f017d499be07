/*
 * Parses the header of a WMF or EMF held in memory into a MetafileInfo. It records the format,
 * where the WMF records begin, the natural size in HIMETRIC and at 96 dpi, and for EMF the frame
 * in reference-device pixels. sniffFormat picks the format from the first bytes, and
 * readMetafileInfo then runs the WMF or EMF reader and derives pixelSize from the HIMETRIC size. A
 * bare WMF has no size in its header, so its bounds and units come from scanning its records.
 * Sizes are clamped or refused, so rendering starts from bounded numbers.
 */
#include "pictures/metafile/metafileheader.h"

#include "pictures/metafile/bytereader.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfbounds.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace {

// Anything past a few metres is not a picture someone drew.
constexpr qint64 MaxHimetric = 10'000'000;

bool isWmfStandardHeader(const ByteReader &r, qint64 off)
{
    // r.ok() is tested after both reads, so the answer also depends on the reader's state after
    // them.
    const quint16 type = r.u16(off);
    const quint16 headerWords = r.u16(off + 2);
    return r.ok() && (type == wmf::MemoryMetafile || type == wmf::DiskMetafile)
           && headerWords == wmf::HeaderWords;
}

QSize toHimetricSize(double w, double h)
{
    // Rounds, then clamps each side to 1..MaxHimetric: 0.3 becomes 1 and 2e8 becomes 10,000,000.
    return QSize(int(std::clamp<double>(std::round(w), 1, MaxHimetric)),
                 int(std::clamp<double>(std::round(h), 1, MaxHimetric)));
}

bool readWmf(const ByteReader &r, MetafileInfo *info, QString *error)
{
    qsizetype headerAt = 0;
    if (r.u32(0) == wmf::PlaceableKey) {
        // key, handle, left, top, right, bottom, inch, reserved, checksum
        const int left = r.s16(6), top = r.s16(8), right = r.s16(10), bottom = r.s16(12);
        int inch = r.u16(14);
        if (inch == 0)
            inch = wmf::DefaultUnitsPerInch;
        info->wmfPlaceable = true;
        info->wmfUnitsPerInch = inch;
        // Normalised so that reversed corners still give a positive size: left 100 and right 0
        // give x 0 and width 100.
        info->wmfBounds = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                                QSize(std::abs(right - left), std::abs(bottom - top)));
        headerAt = wmf::PlaceableHeaderSize;
    }
    // GDI+ writes the placeable header padded to 24 bytes: a zero word, then
    // the standard header.
    if (info->wmfPlaceable && r.has(headerAt, wmf::PlaceablePadding + wmf::HeaderSize)
        && r.u16(headerAt) == 0 && isWmfStandardHeader(r, headerAt + wmf::PlaceablePadding))
        headerAt += wmf::PlaceablePadding;
    // The has() check makes sure the whole standard header lies inside the data, not only its
    // first two words.
    if (!isWmfStandardHeader(r, headerAt) || !r.has(headerAt, wmf::HeaderSize)) {
        *error = QStringLiteral("Not a Windows metafile: the header is missing or damaged");
        return false;
    }
    info->wmfRecordsOffset = headerAt + wmf::HeaderSize;
    // A placeable header has already given the bounds and units, so only a bare WMF needs the
    // record scan.
    if (!info->wmfPlaceable) {
        const WmfScan scan = scanWmf(r, info->wmfRecordsOffset);
        info->wmfUnitsPerInch = scan.unitsPerInch;
        info->wmfBounds = scan.bounds;
    }
    if (info->wmfBounds.width() <= 0 || info->wmfBounds.height() <= 0) {
        *error = QStringLiteral("The metafile has an empty picture area");
        return false;
    }
    // Converts logical units to HIMETRIC: at 1440 units per inch, a width of 1440 gives 2540,
    // which himetricToPixels turns into 96 pixels.
    const double scale = 2540.0 / info->wmfUnitsPerInch;
    info->himetric
            = toHimetricSize(info->wmfBounds.width() * scale, info->wmfBounds.height() * scale);
    return true;
}

// Compared in floating point: a size computed from a hostile header can be
// far beyond any integer type.
bool sane(double w, double h)
{
    // Each side must lie in 1..MaxHimetric, and neither side may be more than 1000 times the
    // other.
    return w >= 1 && h >= 1 && w <= MaxHimetric && h <= MaxHimetric && w <= h * 1000
           && h <= w * 1000;
}

bool readEmf(const ByteReader &r, MetafileInfo *info, QString *error)
{
    const quint32 headerSize = r.u32(4);
    // headerSize comes from the file, so it is checked against both the minimum and the data's
    // length before the fields are read.
    if (!r.has(0, emf::HeaderMinSize) || headerSize < emf::HeaderMinSize || !r.has(0, headerSize)) {
        *error = QStringLiteral("The EMF header is truncated");
        return false;
    }
    const qint64 bl = r.s32(8), bt = r.s32(12), br = r.s32(16), bb = r.s32(20);
    const qint64 fl = r.s32(24), ft = r.s32(28), fr = r.s32(32), fb = r.s32(36);
    const qint64 devW = r.s32(72), devH = r.s32(76);
    double mmW = r.s32(80), mmH = r.s32(84);
    if (devW <= 0 || devH <= 0 || mmW <= 0 || mmH <= 0) {
        *error = QStringLiteral("The EMF header gives no reference device size");
        return false;
    }
    // The micrometre fields are read only when the declared header size covers them.
    if (headerSize >= 108) {
        // Micrometres are more precise, when they agree with the millimetres.
        const double umW = r.s32(100), umH = r.s32(104);
        if (umW > 0 && umH > 0 && std::abs(umW / 1000 - mmW) < 1
            && std::abs(umH / 1000 - mmH) < 1) {
            mmW = umW / 1000;
            mmH = umH / 1000;
        }
    }
    // Reference-device pixels per millimetre: 1920 pixels over 320 mm gives 6.
    info->emfPixelsPerMmX = devW / mmW;
    info->emfPixelsPerMmY = devH / mmH;

    // Producers write the frame inclusive-inclusive, sometimes upside down.
    const qint64 fw = std::abs(fr - fl) + 1, fh = std::abs(fb - ft) + 1;
    // A frame with equal coordinates on either axis still measures 1 because of the +1 above, so
    // it is caught here and the bounds are used instead.
    const bool frameEmpty = fr == fl || fb == ft;
    if (!frameEmpty && sane(double(fw), double(fh))) {
        info->himetric = toHimetricSize(double(fw), double(fh));
        // Frame units are 0.01 mm, hence the division by 100: at 6 pixels per mm, a frame 0..9999
        // wide becomes 600 device pixels.
        const double x0 = std::min(fl, fr) * info->emfPixelsPerMmX / 100;
        const double y0 = std::min(ft, fb) * info->emfPixelsPerMmY / 100;
        info->emfFrameDevice = QRectF(x0, y0, fw * info->emfPixelsPerMmX / 100,
                                      fh * info->emfPixelsPerMmY / 100);
    } else {
        // The bounds are already in device pixels; converting back, 600 pixels at 6 per mm give
        // 10000 HIMETRIC.
        const qint64 bw = std::abs(br - bl) + 1, bh = std::abs(bb - bt) + 1;
        const double hw = bw * 100 / info->emfPixelsPerMmX, hh = bh * 100 / info->emfPixelsPerMmY;
        // The floor makes a side just under 1 fail sane, and MaxImageSide * 64 caps the bounds
        // themselves in device pixels.
        if (!sane(std::floor(hw), std::floor(hh)) || bw > limits::MaxImageSide * 64
            || bh > limits::MaxImageSide * 64) {
            *error = QStringLiteral("The EMF header gives no usable picture size");
            return false;
        }
        info->himetric = toHimetricSize(hw, hh);
        info->emfFrameDevice = QRectF(double(std::min(bl, br)), double(std::min(bt, bb)),
                                      double(bw), double(bh));
    }
    return true;
}

} // namespace

int himetricToPixels(qint64 himetric)
{
    // Scales by 96 pixels per 2540 HIMETRIC, with half of 2540 added so that the integer division
    // rounds: 2540 gives 96. Anything below 14, including negatives, ends at the minimum of 1.
    return int(std::max<qint64>(1, (himetric * 96 + 1270) / 2540));
}

Format sniffFormat(const QByteArray &head)
{
    const ByteReader r(head);
    // Both the first word and the signature at offset 40 must match, so 44 bytes decide EMF.
    if (r.u32(0) == HEADER && r.u32(40) == emf::Signature)
        return Format::Emf;
    if (r.u32(0) == wmf::PlaceableKey)
        return Format::Wmf; // a damaged header behind it is refused when read
    return isWmfStandardHeader(r, 0) ? Format::Wmf : Format::Unknown;
}

bool readMetafileInfo(const QByteArray &data, MetafileInfo *info, QString *error)
{
    *info = MetafileInfo();
    info->format = sniffFormat(data.left(64));
    const ByteReader r(data);
    bool ok = false;
    switch (info->format) {
    case Format::Wmf:
        ok = readWmf(r, info, error);
        break;
    case Format::Emf:
        ok = readEmf(r, info, error);
        break;
    case Format::Unknown:
        *error = QStringLiteral("Not a WMF or EMF file");
        return false;
    }
    if (!ok)
        return false;
    // pixelSize is set only after the format's reader has succeeded, and it is taken from the
    // already clamped HIMETRIC size.
    info->pixelSize = QSize(himetricToPixels(info->himetric.width()),
                            himetricToPixels(info->himetric.height()));
    return true;
}

} // namespace metafile
