// Renders metafiles through the one picture loader to PNG, and compares two
// such folders pixel by pixel. Used to show that a change to the metafile
// code leaves every drawing as it was (see compare.sh).
//
//   metafilesnapshot render OUTDIR FILE...
//   metafilesnapshot compare BEFOREDIR AFTERDIR

#include "pictures/pictureloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

// Each file is drawn twice: at the display box's size and at a larger page,
// so both reduced and detailed drawings are compared.
const QSize Sizes[] = {QSize(638, 577), QSize(1600, 1600)};

QString snapshotName(const QString &path, int sizeIndex)
{
    const QFileInfo info(path);
    return QStringLiteral("%1.%2.%3")
            .arg(info.dir().dirName(), info.fileName())
            .arg(sizeIndex);
}

int render(const QString &outDir, const QStringList &files)
{
    QDir().mkpath(outDir);
    QTextStream out(stdout);
    for (const QString &path : files) {
        for (int i = 0; i < int(std::size(Sizes)); ++i) {
            PictureFile picture(path);
            QImage image;
            if (picture.isOpen()) {
                const QSize paint = picture.pixelSize().scaled(Sizes[i], Qt::KeepAspectRatio);
                image = picture.decode(paint.isEmpty() ? Sizes[i] : paint);
            }
            const QString base = QDir(outDir).filePath(snapshotName(path, i));
            if (image.isNull()) {
                // A refusal is compared by its reason.
                QFile text(base + QStringLiteral(".txt"));
                if (text.open(QIODevice::WriteOnly))
                    text.write(picture.error().toUtf8() + '\n');
                out << "refused\t" << path << "\t" << picture.error() << "\n";
            } else {
                image.save(base + QStringLiteral(".png"));
                out << "drawn\t" << path << "\t" << image.width() << "x" << image.height()
                    << "\n";
            }
        }
    }
    return 0;
}

bool sameFile(const QString &a, const QString &b)
{
    if (a.endsWith(QLatin1String(".png"))) {
        QImage left(a);
        QImage right(b);
        return !left.isNull() && !right.isNull()
                && left.convertToFormat(QImage::Format_ARGB32)
                == right.convertToFormat(QImage::Format_ARGB32);
    }
    QFile left(a);
    QFile right(b);
    return left.open(QIODevice::ReadOnly) && right.open(QIODevice::ReadOnly)
            && left.readAll() == right.readAll();
}

int compare(const QString &beforeDir, const QString &afterDir)
{
    QTextStream out(stdout);
    const QStringList before = QDir(beforeDir).entryList(QDir::Files, QDir::Name);
    const QStringList after = QDir(afterDir).entryList(QDir::Files, QDir::Name);
    int same = 0;
    int different = 0;
    for (const QString &name : before) {
        const bool ok = after.contains(name)
                && sameFile(QDir(beforeDir).filePath(name), QDir(afterDir).filePath(name));
        out << (ok ? "identical\t" : "DIFFERENT\t") << name << "\n";
        (ok ? same : different) += 1;
    }
    for (const QString &name : after) {
        if (!before.contains(name)) {
            out << "DIFFERENT\t" << name << " (only after)\n";
            different += 1;
        }
    }
    out << same << " identical, " << different << " different\n";
    return different == 0 && same > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args.at(0) == QLatin1String("render"))
        return render(args.at(1), args.mid(2));
    if (args.size() == 3 && args.at(0) == QLatin1String("compare"))
        return compare(args.at(1), args.at(2));
    QTextStream(stderr) << "usage: metafilesnapshot render OUTDIR FILE... | compare BEFORE AFTER\n";
    return 2;
}
