// The main window on a screen of twice the pixel density (QT_SCALE_FACTOR=2):
// the layout doubles and pictures are painted at device pixels.

#include "app/viewerstate.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "display/showcurrentimage.h"
#include "listingwait.h"
#include "pictures/painttarget.h"
#include "pictures/pictureloader.h"
#include "maincontrols.h"
#include "picturewait.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class tst_HiDpi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void reducedPictureIsSharp()
    {
        // Noise: any resampling at paint time, or a picture decoded at
        // logical pixels and stretched, changes pixels.
        QImage noise(1700, 1300, QImage::Format_RGB32);
        QRandomGenerator random(11);
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("noise.bmp"));
        QVERIFY(noise.save(path, "bmp"));

        ViewerState state;
        frmMain w(state);
        w.Form_Load();
        QCOMPARE(w.devicePixelRatioF(), 2.0);
        w.openPath(path);
        QVERIFY(testsupport::waitForFileList(w));
        QVERIFY(pictureShown(w.mainDisplay()));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("noise.bmp"));

        // The layout doubles: the box keeps its size in logical pixels and
        // has twice as many device pixels.
        PictureBox *box = picBoxMain(w);
        QCOMPARE(box->size(), QSize(638, 577));
        const QPixmap shot = box->grab();
        QCOMPARE(shot.devicePixelRatio(), 2.0);
        QCOMPARE(shot.size(), QSize(1276, 1154));

        // Decoded for the device pixels the picture covers, not the logical ones.
        const QRectF logical = box->pictureRect();
        PictureFile picture(path);
        const ImageFit fit = w.mainView().paintTarget().fitFor(pixelsToHimetric(noise.size()));
        const QImage expected = picture.decode(box->devicePixelsFor(fit.width, fit.height));
        QVERIFY(qAbs(expected.width() - logical.width() * 2) <= 1);
        QVERIFY(qAbs(expected.height() - logical.height() * 2) <= 1);
        QVERIFY(expected.width() > 1000);

        // Painted one to one onto device pixels, as far as the drawing area
        // shows it (a picture as wide as the box runs under its border).
        const QImage painted = shot.toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area(box->contentsRect().topLeft() * 2, box->contentsRect().size() * 2);
        const QPoint at
                = ((QPointF(box->contentsRect().topLeft()) + logical.topLeft()) * 2).toPoint();
        const QRect shown = QRect(at, expected.size()) & area;
        QVERIFY(shown.width() > 1000 && shown.height() > 900);
        const QImage want = expected.convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x)
                differing += painted.pixel(x, y) != want.pixel(x - at.x(), y - at.y());
        QCOMPARE(differing, 0);
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_HiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
