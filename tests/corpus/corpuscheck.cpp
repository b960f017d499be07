// The optional extended check over the sample pictures of public test suites
// (not part of the repository): every file opens through the one loader; a
// "good" one must show at its expected size, a "bad" one must fail cleanly or
// show partly, never crash or hang. Run with `make corpus`.

#include "display/pictureloader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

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
    bool header = true;
    while (!manifest.atEnd()) {
        const QStringList cols
                = QString::fromUtf8(manifest.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (header || cols.size() < 7) {
            header = false;
            continue;
        }
        const QString file = cols.at(0);
        const QString kind = cols.at(5);
        const QString expected = cols.at(6);
        QElapsedTimer timer;
        timer.start();
        PictureFile picture(QDir(root).filePath(file));
        const QImage image = picture.decode(QSize(638, 577));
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
        (verdict == QLatin1String("ok") ? passed : failed) += 1;
        out << verdict << "\t" << kind << "\t" << file << "\t"
            << (image.isNull() ? picture.error() : size) << "\t" << ms << " ms\n";
    }
    out << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
