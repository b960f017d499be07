#include "pictures/metafile/metafilerenderer.h"

#include "pictures/metafile/emf/emfplayer.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfplayer.h"

#include <QPainter>

namespace metafile {

namespace {

// Playing an embedded metafile costs at least this much work, as painting
// that many pixels would, besides its bytes and the page it is played on:
// a file drawing itself many times at every level of nesting runs out of
// budget soon.
constexpr double NestedRenderCost = 65536;
constexpr double NestedByteCost = 16;

thread_local int t_nesting = 0;

bool pageSizeOk(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= limits::MaxImageSide
           && size.height() <= limits::MaxImageSide
           && qint64(size.width()) * size.height() * 4 <= limits::MaxImageBytes;
}

bool play(const QByteArray &data, const MetafileInfo &info, GdiCanvas *canvas, QString *error)
{
    if (info.format == Format::Wmf)
        return WmfPlayer(data, info, canvas).play(error);
    if (info.format == Format::Emf)
        return EmfPlayer(data, info, canvas).play(error);
    *error = QStringLiteral("Unknown metafile format");
    return false;
}

} // namespace

bool nestingAllowsAnother()
{
    return t_nesting < MaxImageNesting;
}

bool renderMetafile(const QByteArray &data, const MetafileInfo &info, QSize size, QImage *out,
                    QString *error, GdiCanvas *outer, const QImage &backdrop)
{
    if (!pageSizeOk(size)) {
        *error = QStringLiteral("The picture would be too large (%1x%2 pixels)")
                         .arg(size.width())
                         .arg(size.height());
        return false;
    }
    if (outer
        && (t_nesting >= MaxImageNesting
            || !outer->chargeWork(NestedRenderCost + NestedByteCost * data.size()
                                  + double(size.width()) * size.height()))) {
        *error = QStringLiteral("The embedded picture is nested too deep or too costly");
        return false;
    }
    QImage image(size, outer ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) {
        *error = QStringLiteral("Out of memory for a %1x%2 picture")
                         .arg(size.width())
                         .arg(size.height());
        return false;
    }
    // A metafile is a page: the black lines most of them use would vanish
    // on the display's dark box without it. One drawn inside another shows
    // what lies under it.
    image.fill(outer ? QColor(Qt::transparent) : QColor(Qt::white));
    {
        QPainter painter(&image);
        if (outer && backdrop.size() == size) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, backdrop);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                               | QPainter::TextAntialiasing);
        GdiCanvas canvas(&painter, size);
        if (outer)
            canvas.shareBudgetWith(outer);
        t_nesting += outer ? 1 : 0;
        const bool ok = play(data, info, &canvas, error);
        t_nesting -= outer ? 1 : 0;
        if (!ok && !outer)
            return false;
    }
    *out = image;
    return true;
}

} // namespace metafile
