/*
 * Renders a WMF or EMF byte stream into a new RGB32 image of the requested size, by handing a
 * GdiCanvas over a QPainter to the matching player. The size is checked against the side and byte
 * limits before anything is allocated, and the image is filled white first. The image is written
 * to out only after playback succeeds; every failure leaves out unchanged.
 */
#include "display/metafile/metafilerenderer.h"

#include "display/metafile/emfplayer.h"
#include "display/metafile/gdicanvas.h"
#include "display/metafile/limits.h"
#include "display/metafile/wmfplayer.h"

#include <QPainter>

namespace metafile {

bool renderMetafile(const QByteArray &data, const MetafileInfo &info, QSize size, QImage *out,
                    QString *error)
{
    // The byte check multiplies in 64 bits so that large sides cannot overflow; 4000x3000 needs
    // 48,000,000 bytes at four per pixel.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > limits::MaxImageSide
        || size.height() > limits::MaxImageSide
        || qint64(size.width()) * size.height() * 4 > limits::MaxImageBytes) {
        *error = QStringLiteral("The picture would be too large (%1x%2 pixels)")
                         .arg(size.width())
                         .arg(size.height());
        return false;
    }
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        *error = QStringLiteral("Out of memory for a %1x%2 picture")
                         .arg(size.width())
                         .arg(size.height());
        return false;
    }
    // A metafile is a page: the black lines most of them use would vanish
    // on the display's dark box without it.
    image.fill(Qt::white);
    {
        // The painter lives in this block, so it has ended before the image is copied out.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                               | QPainter::TextAntialiasing);
        GdiCanvas canvas(&painter, size);
        bool ok = false;
        // Only the WMF and EMF formats are played; any other format reports an error.
        if (info.format == Format::Wmf)
            ok = WmfPlayer(data, info, &canvas).play(error);
        else if (info.format == Format::Emf)
            ok = EmfPlayer(data, info, &canvas).play(error);
        else
            *error = QStringLiteral("Unknown metafile format");
        if (!ok)
            return false;
    }
    *out = image;
    return true;
}

} // namespace metafile
