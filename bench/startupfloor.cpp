// The floor of the start-up bench: the least a Qt Widgets program can do to
// show a JPEG in a window of the main window's size. It decodes the file
// with libjpeg-turbo at the DCT scale the box needs, opens the window and
// paints the picture reduced to fit the box, where the main window's box
// lies. It writes the same marks as the program (base/startuptrace).
//
// startupfloor FILE WIDTH HEIGHT

#include "base/startuptrace.h"
#include "libjpegfloor.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// The main window's box, in logical pixels: its outer place and size, and
// the 2-pixel border inside it.
const QRect Box(174, 7, 638, 577);
constexpr int Border = 2;

class FloorWindow : public QWidget
{
public:
    explicit FloorWindow(QImage image, QSizeF shown)
        : m_image(std::move(image))
        , m_shown(shown)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.fillRect(Box, Qt::black);
        const QRectF area = QRectF(Box).adjusted(Border, Border, -Border, -Border);
        const QPointF corner(area.left() + (Box.width() - m_shown.width()) / 2,
                             area.top() + (Box.height() - m_shown.height()) / 2);
        painter.setClipRect(area);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(corner, m_shown), m_image);
        startuptrace::firstPicture();
    }

private:
    QImage m_image;
    QSizeF m_shown;
};

} // namespace

int main(int argc, char *argv[])
{
    startuptrace::mark("main");
    QApplication app(argc, argv);
    startuptrace::mark("application");
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QSize window(std::atoi(argv[2]), std::atoi(argv[3]));

    // Reduce only, keeping the aspect ratio, to fit the box's outer size.
    const QSizeF natural(jpegSizeWithLibjpeg(path));
    const double ratio
            = std::max({natural.width() / Box.width(), natural.height() / Box.height(), 1.0});
    const QSizeF shown(natural.width() / ratio, natural.height() / ratio);
    QImage image = decodeImageWithLibjpeg(
            path, QSize(int(shown.width() + 0.5), int(shown.height() + 0.5)));
    startuptrace::mark("decoded");

    FloorWindow floor(std::move(image), shown);
    floor.setFixedSize(window);
    floor.show();
    startuptrace::mark("shown");
    return QApplication::exec();
}
