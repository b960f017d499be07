#include "pictures/jpeg/coefficientmemory.h"
#include "pictures/jpeg/jpegdecoder.h"
#include "samplepictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <QTest>

#include <cstring>

namespace {

// Large enough that libjpeg keeps a progressive picture's coefficients in
// blocks of several megabytes.
const QSize Big(1600, 1200);

QImage noisy(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    return image;
}

QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, Qt::darkBlue);
    fill.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), fill);
    return image;
}

// Where the first scan (every component's DC) ends: the second start of scan.
QByteArray cutAfterFirstScan(const QByteArray &jpeg)
{
    const qsizetype first = jpeg.indexOf("\xff\xda");
    const qsizetype second = jpeg.indexOf("\xff\xda", first + 2);
    return second < 0 ? QByteArray() : jpeg.left(second);
}

QImage decoded(QByteArray bytes, QSize size)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    return decodeJpeg(device, size, nullptr).image;
}

} // namespace

class tst_CoefficientMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // libjpeg's large blocks come from here (the program's own definitions
    // are the ones the dynamic linker found), and a second picture reuses
    // the first one's.
    void libjpegTakesItsBlocksHere()
    {
        const QByteArray jpeg = testpictures::jpegOf(gradient(Big), true);
        // Writing it took blocks here too (Qt's writer is libjpeg's).
        coefficientmemory::release();
        const coefficientmemory::Use before = coefficientmemory::use();
        QVERIFY(!decoded(jpeg, Big).isNull());
        const coefficientmemory::Use first = coefficientmemory::use();
        QVERIFY(first.mapped > before.mapped);
        QVERIFY(first.kept > 0);
        QVERIFY(!decoded(jpeg, Big).isNull());
        const coefficientmemory::Use second = coefficientmemory::use();
        QCOMPARE(second.mapped, first.mapped);
        QVERIFY(second.reused > first.reused);
        coefficientmemory::release();
        QCOMPARE(coefficientmemory::use().kept, std::size_t(0));
    }

    // A block kept from a noisy picture holds its coefficients. A picture
    // after it decodes exactly as from fresh memory, whole or cut after its
    // first scan (where every coefficient a later scan would give must read
    // as zero), at full size and at the smallest scale.
    void reusedBlocksLeaveNoTrace_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QSize>("size");
        QTest::newRow("whole, full size") << false << Big;
        QTest::newRow("whole, 1/8") << false << Big / 8;
        QTest::newRow("first scan only, full size") << true << Big;
        QTest::newRow("first scan only, 1/8") << true << Big / 8;
    }
    void reusedBlocksLeaveNoTrace()
    {
        QFETCH(bool, cut);
        QFETCH(QSize, size);
        QByteArray jpeg = testpictures::jpegOf(gradient(Big), true);
        if (cut)
            jpeg = cutAfterFirstScan(jpeg);
        QVERIFY(!jpeg.isEmpty());

        coefficientmemory::release();
        const QImage fresh = decoded(jpeg, size);
        QVERIFY(!fresh.isNull());

        coefficientmemory::release();
        QVERIFY(!decoded(testpictures::jpegOf(noisy(Big, 7), true), Big).isNull());
        QVERIFY(coefficientmemory::use().kept > 0);
        const qint64 reusedBefore = coefficientmemory::use().reused;
        const QImage after = decoded(jpeg, size);
        QVERIFY(coefficientmemory::use().reused > reusedBefore);
        QCOMPARE(after, fresh);
    }

    // A kept block is counted at the size it was mapped with, whatever the
    // request it served last: a smaller request may be handed a block of up
    // to twice its size, and all of that block may be resident.
    void keptBlocksCountedAtTheirMappedSize_data()
    {
        QTest::addColumn<std::size_t>("first");
        QTest::addColumn<std::size_t>("second");
        QTest::addColumn<std::size_t>("kept");
        constexpr std::size_t MiB = std::size_t(1) << 20;
        QTest::newRow("8 MiB block serving 5 MiB") << 8 * MiB << 5 * MiB << 8 * MiB;
        QTest::newRow("8 MiB block serving 4 MiB + 1") << 8 * MiB << 4 * MiB + 1 << 8 * MiB;
        QTest::newRow("8 MiB block serving 8 MiB") << 8 * MiB << 8 * MiB << 8 * MiB;
        QTest::newRow("8 MiB block, 2 MiB wanted: mapped anew")
                << 8 * MiB << 2 * MiB << 8 * MiB + 2 * MiB;
    }
    void keptBlocksCountedAtTheirMappedSize()
    {
        QFETCH(std::size_t, first);
        QFETCH(std::size_t, second);
        QFETCH(std::size_t, kept);
        coefficientmemory::release();
        void *block = coefficientmemory::take(first);
        QVERIFY(block);
        std::memset(block, 0x5a, first);
        coefficientmemory::give(block, first);
        QCOMPARE(coefficientmemory::use().kept, first);
        void *again = coefficientmemory::take(second);
        QVERIFY(again);
        std::memset(again, 0xa5, second);
        coefficientmemory::give(again, second);
        QCOMPARE(coefficientmemory::use().kept, kept);
        coefficientmemory::release();
    }

    // Blocks handed out are writable end to end; what is kept goes back to
    // the system by itself a while after its last use.
    void keptBlocksGoBackByThemselves()
    {
        coefficientmemory::release();
        constexpr std::size_t bytes = coefficientmemory::MappedFrom * 3 + 5;
        void *block = coefficientmemory::take(bytes);
        QVERIFY(block);
        std::memset(block, 0xa5, bytes);
        coefficientmemory::give(block, bytes);
        QVERIFY(coefficientmemory::use().kept >= bytes);
        QTRY_COMPARE_WITH_TIMEOUT(coefficientmemory::use().kept, std::size_t(0),
                                  coefficientmemory::KeptForMs * 3);
    }
};

QTEST_GUILESS_MAIN(tst_CoefficientMemory)
#include "tst_coefficientmemory.moc"
