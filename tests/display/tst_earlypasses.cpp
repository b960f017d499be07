#include "base/twips.h"
#include "app/viewerstate.h"
#include "pictures/cancellabledevice.h"
#include "pictures/decodedpicture.h"
#include "pictures/painttarget.h"
#include "display/picturebox.h"
#include "display/picturecache.h"
#include "display/picturedisplay.h"
#include "pictures/pictureloader.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"
#include "exifbytes.h"
#include "gateddevice.h"
#include "libjpegwriter.h"
#include "picturewait.h"
#include "samplepictures.h"
#include "testgate.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <limits>

using namespace testsupport;

namespace {

const QColor Orange(230, 140, 40);
const QColor Blue(40, 90, 200);

// Orange on the left, blue on the right, darker downwards, with grain of the
// given strength in every pixel: the more grain, the larger the file for its
// size.
QImage scene(QSize size, int grain = 16)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int shade = 30 * y / size.height();
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int((seed >> 16) % quint32(grain)) - grain / 2;
            const QColor base = x < size.width() / 2 ? Orange : Blue;
            line[x] = qRgb(std::clamp(base.red() - shade + noise, 0, 255),
                           std::clamp(base.green() - shade + noise, 0, 255),
                           std::clamp(base.blue() - shade + noise, 0, 255));
        }
    }
    return image;
}

// The mean difference of two pictures of one size, over all channels.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                   + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * x.width() * x.height());
}

// The mean colour of the box around a point a fraction across the picture it
// shows, half way down.
QColor boxColourAt(const PictureBox &box, double across)
{
    const QRectF rect = box.pictureRect();
    const QImage shown = box.renderDrawingArea();
    const QPoint at(int(rect.left() + across * rect.width()), int(rect.center().y()));
    int red = 0, green = 0, blue = 0, count = 0;
    for (int y = at.y() - 4; y <= at.y() + 4; ++y) {
        for (int x = at.x() - 4; x <= at.x() + 4; ++x, ++count) {
            const QColor c = shown.pixelColor(x, y);
            red += c.red();
            green += c.green();
            blue += c.blue();
        }
    }
    return QColor(red / count, green / count, blue / count);
}

} // namespace

class tst_EarlyPasses : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // A progressive JPEG's early pictures are made as the final one is:
    // reduced to the same size, turned upright, CMYK made into RGB. They look
    // like it. One at an eighth of the size (the DC is all there is), two
    // else; none for a baseline JPEG.
    void earlyPassesLookLikeThePicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("paint");
        QTest::addColumn<int>("passes");
        const QImage photo = scene(QSize(480, 320));
        const QByteArray progressive = testpictures::jpegOf(photo, true);
        QTest::newRow("an eighth") << progressive << QSize(60, 40) << 1;
        QTest::newRow("a third") << progressive << QSize(160, 106) << 2;
        QTest::newRow("whole") << progressive << QSize(480, 320) << 2;
        QTest::newRow("grey") << testpictures::jpegOf(
                photo.convertToFormat(QImage::Format_Grayscale8), true)
                              << QSize(240, 160) << 2;
        QTest::newRow("CMYK") << testpictures::cmykJpegOf(
                testpictures::inksOf(photo), testpictures::CmykJpegOptions::kept(false, true))
                              << QSize(240, 160) << 2;
        const QByteArray turn = exifbytes::Writer(false).block({exifbytes::shortValue(0x0112, 6)},
                                                               {}); // turned a quarter clockwise
        QTest::newRow("turned by EXIF")
                << exifbytes::jpegWithExif(progressive, turn) << QSize(160, 240) << 2;
        QTest::newRow("baseline") << testpictures::jpegOf(photo, false) << QSize(240, 160) << 0;
    }
    void earlyPassesLookLikeThePicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, paint);
        QFETCH(int, passes);
        PictureFile file(writeBytes(m_dir.path(), QStringLiteral("early.jpg"), bytes));
        QVERIFY2(file.isOpen(), qPrintable(file.error()));
        QList<QImage> early;
        const QImage final
                = file.decode(paint, {}, [&early](QImage pass) { early.append(std::move(pass)); });
        QVERIFY2(!final.isNull(), qPrintable(file.error()));
        QCOMPARE(final.size(), paint);
        QCOMPARE(early.size(), passes);
        for (const QImage &pass : std::as_const(early)) {
            QCOMPARE(pass.size(), final.size());
            const double difference = meanDifference(pass, final);
            QVERIFY2(difference < 12.0, qPrintable(QString::number(difference)));
        }
    }

    // The main window's box, its file held after the head: a progressive
    // JPEG shows its first pass in place of the picture before while the
    // rest is awaited, the panel and the busy cursor as they are for any
    // picture awaited; then the picture itself. A baseline JPEG shows
    // nothing until it is in.
    void firstPassShowsWhileTheReadIsHeld_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::newRow("progressive") << true;
        QTest::newRow("baseline") << false;
    }
    void firstPassShowsWhileTheReadIsHeld()
    {
        QFETCH(bool, progressive);
        writePicture(m_dir.path(), QStringLiteral("before.bmp"), QSize(64, 48), Blue);
        const QByteArray bytes = testpictures::jpegOf(scene(QSize(1200, 900), 96), progressive);
        QVERIFY(bytes.size() > 4 * CancellableDevice::BlockBytes);
        writeBytes(m_dir.path(), QStringLiteral("photo.jpg"), bytes);
        // The file answers at once until it is opened; from then on only
        // its head does.
        auto gates = std::make_shared<GatedDevice::Gates>();
        gates->holdFrom.store(std::numeric_limits<qint64>::max());
        PictureService service(nullptr, [gates](const PictureRequest &request,
                                                const std::atomic<bool> &cancel,
                                                const EarlyPicture &early) {
            if (!request.path.endsWith(QLatin1String("photo.jpg")))
                return decodePicture(request.path, request.target, &cancel);
            PictureFile file(std::make_unique<GatedDevice>(request.path, gates, 0, &cancel),
                             &cancel);
            // Opened: from here on only the head answers at once.
            gates->holdFrom.store(CancellableDevice::BlockBytes);
            DecodedPicture out;
            out.format = file.format();
            out.himetric = file.himetricSize();
            out.pixelSize = file.pixelSize();
            out.image = file.decode(request.target.paintPixels(out.himetric), {},
                                    [&out, &early](QImage image) {
                                        DecodedPicture pass = out;
                                        pass.image = std::move(image);
                                        pass.early = true;
                                        early(pass);
                                    });
            out.failure = file.failure();
            out.stopped = file.stopped();
            return out;
        });
        const auto letThrough = qScopeGuard([gates] { gates->openForGood(); });
        QWidget window;
        auto *box = new PictureBox(&window);
        box->resize(twips::size(9570, 8655)); // the main window's box
        auto *panel = new QLabel(&window);
        PictureDisplay display(service, box, nullptr);
        const DisplayView view {box, panel, &display, m_dir.path()};
        ViewerState state;
        state.ImageNames = {QStringLiteral("before.bmp"), QStringLiteral("photo.jpg")};
        ShowCurrentImage(state, view);
        QVERIFY(pictureShown(&display));
        QVERIFY(similar(boxColourAt(*box, 0.25), Blue));

        QSignalSpy early(&display, &PictureDisplay::earlyPassShown);
        state.CurrentIndex = 1;
        ShowCurrentImage(state, view);
        QVERIFY(gates->entered.tryAcquire(20000));
        // Whatever was sent before the read was held is taken now.
        QCoreApplication::sendPostedEvents(&service, QEvent::MetaCall);
        QCOMPARE(early.count(), progressive ? 1 : 0);
        QVERIFY(display.isPending());
        const QColor held = boxColourAt(*box, 0.25);
        QVERIFY2(similar(held, progressive ? Orange : Blue), qPrintable(held.name()));
        QVERIFY(similar(boxColourAt(*box, 0.75), Blue));
        QCOMPARE(panel->text(), QStringLiteral("before.bmp"));
        QTRY_COMPARE(window.cursor().shape(), Qt::BusyCursor);

        gates->openForGood();
        QVERIFY(pictureShown(&display));
        QCOMPARE(panel->text(), QStringLiteral("photo.jpg"));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(similar(boxColourAt(*box, 0.25), Orange));
        QVERIFY(similar(boxColourAt(*box, 0.75), Blue));
    }

    // A read ahead keeps its early pass: a request that joins it gets the
    // pass at once, then the picture. Only the picture is cached.
    void readAheadHandsItsEarlyPassToWhoJoins()
    {
        const QString path = writeBytes(m_dir.path(), QStringLiteral("ahead.jpg"), "x");
        TestGate sent;
        TestGate gate;
        PictureService service(nullptr,
                               [&sent, &gate](const PictureRequest &, const std::atomic<bool> &,
                                              const EarlyPicture &early) {
                                   DecodedPicture picture;
                                   picture.image = QImage(QSize(8, 6), QImage::Format_RGB32);
                                   picture.image.fill(Qt::red);
                                   picture.himetric = QSize(212, 159);
                                   picture.pixelSize = QSize(8, 6);
                                   picture.format = "jpeg";
                                   DecodedPicture pass = picture;
                                   pass.early = true;
                                   early(pass);
                                   sent.release();
                                   gate.acquire();
                                   picture.image.fill(Qt::green);
                                   return picture;
                               });
        const auto letThrough = qScopeGuard([&gate] { gate.release(); });
        const PictureRequest request {path, PaintTarget {}};
        service.readAhead({request});
        QVERIFY(sent.tryAcquire(20000));
        QCoreApplication::sendPostedEvents(&service, QEvent::MetaCall);

        QSignalSpy early(&service, &PictureService::early);
        QSignalSpy ready(&service, &PictureService::ready);
        const quint64 id = service.request(request);
        QCOMPARE(early.count(), 1);
        QCOMPARE(early.at(0).at(0).value<quint64>(), id);
        const auto pass = early.at(0).at(1).value<DecodedPicture>();
        QVERIFY(pass.early);
        QCOMPARE(pass.image.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(service.cache().count(), 0);

        gate.release();
        QTRY_COMPARE(ready.count(), 1);
        const auto picture = ready.at(0).at(1).value<DecodedPicture>();
        QVERIFY(!picture.early);
        QCOMPARE(picture.image.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(early.count(), 1);
        const auto kept = service.cache().findLatest(path, PaintTarget {});
        QVERIFY(kept.has_value());
        QCOMPARE(kept->first.image.pixelColor(0, 0), QColor(Qt::green));
    }
};

QTEST_MAIN(tst_EarlyPasses)
#include "tst_earlypasses.moc"
