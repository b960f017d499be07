// Renders every file of a folder tree through the one loader, so that two
// builds of the program can be compared pixel for pixel
// (tools/render-proof.sh):
//
//   corpusrender render FOLDER OUT   each file at the main window's box and
//                                    at its natural size: OUT/<file>.box.png
//                                    and .natural.png, or the reason in a
//                                    .txt; its facts in <file>.facts.txt
//   corpusrender compare OUT1 OUT2 [AGAIN]
//                                    the same files in both, the same pixels
//                                    in every picture, the same texts; with
//                                    AGAIN (OUT1's code run once more), what
//                                    differs between OUT1 and AGAIN is told
//                                    apart as unsteady and not held against
//                                    OUT2 (a damaged file whose pixels the
//                                    reader leaves unset)
//
// Built against either layout of the tree, hence the include fallbacks.

#if __has_include("pictures/decodedpicture.h")
#include "pictures/decodedpicture.h"
#include "pictures/painttarget.h"
#else
#include "display/decodedpicture.h"
#include "display/painttarget.h"
#endif
#if __has_include("base/failure.h")
#include "pictures/failuretext.h"
#define FOTRINA_FAILURE_VALUES 1
#endif

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QStringList filesUnder(const QString &folder)
{
    const QDir root(QDir(folder).absolutePath());
    QStringList files;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    return files;
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

QString factsText(const DecodedPicture &picture)
{
    const PictureFacts &f = picture.facts;
    QString text;
    QTextStream s(&text);
    s << "format " << picture.format << "\n"
      << "pixels " << picture.pixelSize.width() << " x " << picture.pixelSize.height() << "\n"
      << "himetric " << picture.himetric.width() << " x " << picture.himetric.height() << "\n"
      << "facts " << f.pixelSize.width() << " x " << f.pixelSize.height() << " " << f.format << " "
      << f.fileBytes << "\n"
      << "exif " << f.exif.make << " | " << f.exif.model << " | " << f.exif.lens << " | "
      << f.exif.software << " | " << f.exif.dateTaken << " | " << f.exif.problem << "\n";
    return text;
}

// One decode of path into OUT/<name>.<kind>.png, or its reason into .txt.
bool renderOne(const QString &path, const QString &outBase, const char *kind,
               const PaintTarget &target, QString *facts)
{
    const DecodedPicture picture = decodePicture(path, target);
    const QString base = outBase + QLatin1Char('.') + QLatin1String(kind);
    if (facts)
        *facts = factsText(picture);
#ifdef FOTRINA_FAILURE_VALUES
    const QString reason = failureText(picture.failure);
#else
    const QString reason = picture.error;
#endif
    if (!picture.ok())
        return writeText(base + QStringLiteral(".txt"), reason + QLatin1Char('\n'));
    return picture.image.save(base + QStringLiteral(".png"), "PNG");
}

int render(const QString &root, const QString &outRoot)
{
    PaintTarget box; // the main window's box at its own units, as at start
    PaintTarget natural = box;
    natural.reduce = false;
    const QStringList files = filesUnder(root);
    int failed = 0;
    for (const QString &name : files) {
        const QString path = QDir(root).filePath(name);
        const QString outBase = QDir(outRoot).filePath(name);
        QDir().mkpath(QFileInfo(outBase).path());
        QString facts;
        if (!renderOne(path, outBase, "box", box, &facts)
            || !renderOne(path, outBase, "natural", natural, nullptr)
            || !writeText(outBase + QStringLiteral(".facts.txt"), facts)) {
            out() << "cannot write " << outBase << "\n";
            ++failed;
        }
    }
    out() << files.size() << " files rendered into " << outRoot << "\n";
    return failed == 0 ? 0 : 1;
}

// Whether two outputs show the same: PNGs by their pixels (as 32-bit ARGB),
// texts by their bytes.
bool same(const QString &a, const QString &b)
{
    if (a.endsWith(QLatin1String(".png"))) {
        const QImage left(a);
        const QImage right(b);
        if (left.isNull() || right.isNull())
            return false;
        return left.convertToFormat(QImage::Format_ARGB32)
               == right.convertToFormat(QImage::Format_ARGB32);
    }
    QFile left(a);
    QFile right(b);
    return left.open(QIODevice::ReadOnly) && right.open(QIODevice::ReadOnly)
           && left.readAll() == right.readAll();
}

int compare(const QString &first, const QString &second, const QString &again)
{
    const QStringList left = filesUnder(first);
    const QStringList right = filesUnder(second);
    int differ = 0;
    int unsteady = 0;
    int pictures = 0;
    for (const QString &name : left) {
        if (!right.contains(name)) {
            out() << "only in " << first << ": " << name << "\n";
            ++differ;
            continue;
        }
        if (name.endsWith(QLatin1String(".png")))
            ++pictures;
        if (!again.isEmpty() && !same(QDir(first).filePath(name), QDir(again).filePath(name))) {
            out() << "unsteady: " << name << "\n";
            ++unsteady;
        } else if (!same(QDir(first).filePath(name), QDir(second).filePath(name))) {
            out() << "differs: " << name << "\n";
            ++differ;
        }
    }
    for (const QString &name : right) {
        if (!left.contains(name)) {
            out() << "only in " << second << ": " << name << "\n";
            ++differ;
        }
    }
    out() << left.size() << " outputs (" << pictures << " pictures, " << left.size() - pictures
          << " texts) compared, " << differ << " differ";
    if (!again.isEmpty())
        out() << ", " << unsteady << " unsteady from run to run";
    out() << "\n";
    return differ == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("render"))
        return render(args[2], args[3]);
    if ((args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("compare"))
        return compare(args[2], args[3], args.value(4));
    std::fputs("usage: corpusrender render FOLDER OUT | compare OUT1 OUT2 [AGAIN]\n", stderr);
    return 2;
}
