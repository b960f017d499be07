// libFuzzer entry: one picture file of any format through the loader, as
// the program opens it: the format found from the contents, the natural size
// read, then the pixels decoded for a box of at most 320 x 240, and again
// at the natural size.

#include "pictures/pictureloader.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>

// Fontconfig keeps the patterns Qt asks about for the life of the process.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

QString g_path;

// Every failure must come with a reason, and no picture handed back may
// be larger than the limit.
void checked(const QImage &image, const PictureFile &picture)
{
    if (image.isNull() && picture.error().isEmpty())
        __builtin_trap();
    if (qint64(image.sizeInBytes()) > PictureFile::MaxDecodedBytes)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv); // fonts need an application
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fotrina-fuzz-XXXXXX"));
    g_path = dir.filePath(QStringLiteral("picture.bmp"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    PictureFile picture(g_path);
    if (!picture.isOpen())
        return 0;
    (void)picture.himetricSize();
    const QSize box(320, 240);
    const QSize natural = picture.pixelSize();
    const QSize paint = natural.width() > box.width() || natural.height() > box.height()
                                ? natural.scaled(box, Qt::KeepAspectRatio)
                                : natural;
    checked(picture.decode(paint), picture);
    // Then at its natural size, as a picture is shown at 100%: nothing is
    // reduced, but a BMP's pixels may be made square.
    PictureFile whole(g_path);
    if (whole.isOpen())
        checked(whole.decode(whole.pixelSize()), whole);
    return 0;
}
