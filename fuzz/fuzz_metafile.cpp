// libFuzzer entry: reads and renders one metafile through the handler the
// picture loader uses, at a bounded size so each run stays quick.

#include "pictures/metafile/metafilehandler.h"
#include "pictures/metafile/metafileheader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {

#if defined(FUZZ_FORMAT_WMF)
constexpr metafile::Format Wanted = metafile::Format::Wmf;
#else
constexpr metafile::Format Wanted = metafile::Format::Emf;
#endif

} // namespace

// Fontconfig keeps the patterns Qt asks about for the life of the process.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv); // fonts need an application
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (metafile::sniffFormat(bytes.left(64)) != Wanted)
        return 0;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    MetafileHandler handler;
    handler.setDevice(&buffer);
    if (!handler.canRead())
        return 0;
    const QSize natural = handler.option(QImageIOHandler::Size).toSize();
    (void)handler.option(QImageIOHandler::Description);
    if (natural.isValid())
        handler.setOption(QImageIOHandler::ScaledSize, natural.boundedTo(QSize(160, 160)));
    QImage image;
    handler.read(&image);
    return 0;
}
