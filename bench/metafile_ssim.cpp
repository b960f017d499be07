// Compares how this program draws metafiles with a reference renderer's
// PNGs of the same files (made beforehand, e.g. by `make reference`).
//
//   fotrina_metafile_ssim REFERENCE_DIR FILE...
//
// For each FILE, REFERENCE_DIR/<suffix>/<name>.png is the reference (one
// folder per suffix, as drawing.wmf and drawing.emf both give drawing.png).
// A file the reference leaves blank is listed but not scored. Prints each
// file's SSIM (FOTRINA_SSIM_RENDERINGS=DIR keeps this program's renderings
// there, as DIR/<name>.<suffix>.png), then the median over all files and
// over those carrying EMF+.

#include "picturesimilarity.h"

#include "pictures/pictureloader.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int MaxRenderSide = 4096;

double median(std::vector<double> v)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool carriesEmfPlus(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("EMF+");
}

// Draws the file at about the size the reference drew its ink, so that
// neither is compared blown up from a small rendering.
QImage render(const QString &path, QSize referenceInk, QString *error)
{
    PictureFile picture(path);
    if (!picture.isOpen()) {
        *error = picture.error();
        return {};
    }
    const QSize natural = picture.pixelSize();
    double scale = 1;
    if (!referenceInk.isEmpty() && !natural.isEmpty())
        scale = std::max(double(referenceInk.width()) / natural.width(),
                         double(referenceInk.height()) / natural.height());
    scale = std::max(scale, 1.0);
    scale = std::min(scale, double(MaxRenderSide) / std::max(natural.width(), natural.height()));
    const QImage image = picture.decode(QSize(std::max(1, int(natural.width() * scale)),
                                              std::max(1, int(natural.height() * scale))));
    if (image.isNull())
        *error = picture.error();
    return image;
}

// Where a rendering is kept: named with its suffix, as drawing.wmf and
// drawing.emf are different pictures.
QString renderingPath(const QString &dir, const QFileInfo &file)
{
    return dir + QLatin1Char('/') + file.fileName() + QStringLiteral(".png");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: fotrina_metafile_ssim REFERENCE_DIR FILE...\n");
        return 2;
    }
    QTextStream out(stdout);
    std::vector<double> all, plus;
    int emptyWhereReferenceDraws = 0;
    // Our own renderings are kept there for looking at, when it is set.
    const QString dumpDir = qEnvironmentVariable("FOTRINA_SSIM_RENDERINGS");
    for (const QString &path : args.mid(1)) {
        const QFileInfo info(path);
        const QImage reference(args.first() + QLatin1Char('/') + info.suffix() + QLatin1Char('/')
                               + info.completeBaseName() + QStringLiteral(".png"));
        if (reference.isNull()) {
            out << info.fileName() << "\tno reference\n";
            continue;
        }
        const QRect referenceInk = similarity::inkBounds(reference);
        if (referenceInk.isEmpty()) {
            out << info.fileName() << "\treference blank, not scored\n";
            continue;
        }
        QString error;
        const QImage ours = render(path, referenceInk.size(), &error);
        if (!dumpDir.isEmpty() && !ours.isNull())
            ours.save(renderingPath(dumpDir, info));
        const double score = ours.isNull() ? 0 : similarity::compareTrimmed(ours, reference);
        const bool isPlus = carriesEmfPlus(path);
        const bool empty = !ours.isNull() && similarity::inkBounds(ours).isEmpty();
        if (empty && !referenceInk.isEmpty())
            ++emptyWhereReferenceDraws;
        all.push_back(score);
        if (isPlus)
            plus.push_back(score);
        out << info.fileName() << '\t' << QString::number(score, 'f', 3) << (isPlus ? "\tEMF+" : "")
            << (ours.isNull() ? "\tnot drawn: " + error : QString())
            << (empty && !referenceInk.isEmpty() ? "\tempty where the reference draws" : "")
            << '\n';
    }
    out << "median SSIM, all " << all.size() << " files: " << QString::number(median(all), 'f', 3)
        << '\n';
    out << "median SSIM, " << plus.size()
        << " files with EMF+: " << QString::number(median(plus), 'f', 3) << '\n';
    out << "empty where the reference draws: " << emptyWhereReferenceDraws << '\n';
    return 0;
}
