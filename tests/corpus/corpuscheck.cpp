// The optional extended check over the sample pictures of public test suites
// (not part of the repository): every file opens through the one loader; a
// "good" one must show at its expected size, a "bad" one must fail cleanly or
// show partly, never crash or hang. Every file with a reference picture is
// compared with it as the box shows both, and kinds of files the suites lack
// are made here and compared with the picture they must show; a table gives
// the mean difference of each, then of each format. Run with `make corpus`.

#include "imagecompare.h"
#include "madekinds.h"
#include "pictures/pictureloader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

// The display box's size in device pixels.
const QSize BoxSize(638, 577);
// A raster picture further than this from its reference, on average, is
// shown wrong (0..255 a channel); a made file's reference is exact, or
// libjpeg's own decode, and is held closer.
constexpr double MaxMeanDifference = 3.0;
constexpr double MaxMadeDifference = 2.0;

struct FormatTotals
{
    int compared = 0;
    int over = 0;
    double sum = 0;
    double worst = 0;
};

// Metafile references are another program's drawing: their differences
// are told, never held against the file.
bool drawnElsewhere(const QString &format)
{
    return format == QLatin1String("wmf") || format == QLatin1String("emf");
}

QString figure(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString root
            = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("../shared/corpus");
    QFile manifest(QDir(root).filePath(QStringLiteral("MANIFEST.tsv")));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream(stderr) << "no corpus at " << root << "\n";
        return 2;
    }
    QTextStream out(stdout);
    int passed = 0;
    int failed = 0;
    int missingReferences = 0;
    QMap<QString, FormatTotals> totals;
    out << "verdict\tclass\tfile\tsize or reason\ttime\tmean\tmax\n";

    // One file through the loader, compared with its reference when there
    // is one; true when all is well.
    auto check = [&](const QString &path, const QString &file, const QString &format,
                     const QString &kind, const QString &expected, const QImage &reference,
                     bool hasReference, double limit) {
        QElapsedTimer timer;
        timer.start();
        PictureFile picture(path);
        const QImage image = picture.decode(BoxSize);
        const qint64 ms = timer.elapsed();
        const QString size = picture.isOpen() ? QStringLiteral("%1x%2")
                                                        .arg(picture.pixelSize().width())
                                                        .arg(picture.pixelSize().height())
                                              : QString();
        QString verdict = QStringLiteral("ok");
        if (kind == QLatin1String("good")) {
            if (image.isNull())
                verdict = QStringLiteral("FAIL: good file refused");
            else if (!expected.isEmpty() && expected != size)
                verdict = QStringLiteral("FAIL: size %1, expected %2").arg(size, expected);
        }
        QString mean = QStringLiteral("-");
        QString max = QStringLiteral("-");
        if (hasReference && reference.isNull()) {
            ++missingReferences;
            mean = QStringLiteral("no reference");
        } else if (hasReference && !image.isNull()) {
            const Difference d = differenceFrom(image, reference);
            mean = figure(d.mean);
            max = QString::number(d.max);
            FormatTotals &t = totals[format];
            ++t.compared;
            t.sum += d.mean;
            t.worst = std::max(t.worst, d.mean);
            if (d.mean > limit) {
                ++t.over;
                if (kind == QLatin1String("good") && !drawnElsewhere(format)
                    && verdict == QLatin1String("ok"))
                    verdict = QStringLiteral("FAIL: %1 from its reference").arg(mean);
            }
        }
        const bool ok = verdict == QLatin1String("ok");
        (ok ? passed : failed) += 1;
        out << verdict << "\t" << kind << "\t" << file << "\t"
            << (image.isNull() ? picture.error() : size) << "\t" << ms << " ms\t" << mean
            << "\t" << max << "\n";
        return ok;
    };

    bool header = true;
    while (!manifest.atEnd()) {
        const QStringList cols
                = QString::fromUtf8(manifest.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (header || cols.size() < 7) {
            header = false;
            continue;
        }
        const QString file = cols.at(0);
        // The first reference is the picture shown: an animation's first
        // frame, an icon's largest entry.
        const QString referenceName = cols.value(7).section(QLatin1Char('|'), 0, 0);
        const QImage reference = referenceName.isEmpty()
                                         ? QImage()
                                         : loadReference(QDir(root).filePath(referenceName));
        check(QDir(root).filePath(file), file, cols.at(1), cols.at(5), cols.at(6), reference,
              !referenceName.isEmpty(), MaxMeanDifference);
    }

    QTemporaryDir made;
    for (const MadeKind &kind : madeKinds()) {
        const QString path = QDir(made.path()).filePath(kind.name);
        QFile written(path);
        if (!written.open(QIODevice::WriteOnly) || written.write(kind.bytes) != kind.bytes.size())
            return 2;
        written.close();
        check(path, QStringLiteral("(made) ") + kind.name, kind.name.section(QLatin1Char('.'), -1),
              QStringLiteral("good"),
              QStringLiteral("%1x%2").arg(kind.reference.width()).arg(kind.reference.height()),
              kind.reference, true, MaxMadeDifference);
    }

    out << "\nformat\tcompared\tmean of means\tworst\tover its limit\n";
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        out << it.key() << "\t" << it->compared << "\t" << figure(it->sum / it->compared) << "\t"
            << figure(it->worst) << "\t" << it->over << "\n";
    }
    if (missingReferences > 0)
        out << missingReferences << " references named in the manifest are not in the corpus\n";
    out << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
