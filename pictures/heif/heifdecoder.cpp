/*
 * Reads HEIF pictures through libheif, which pulls bytes from a QIODevice through the callbacks
 * below. openMain builds a context and finds the primary image handle, and both readHeader and
 * decode start from it. decode refuses oversized pictures before decoding. It may decode a stored
 * thumbnail for early, then decodes the main picture to 8-bit interleaved RGB or RGBA. It wraps
 * libheif's plane in a QImage, scales or converts it, and tags it with the colour space from the
 * file's ICC or nclx profile. The cancel flag is only checked between these steps.
 */
#include "pictures/heif/heifdecoder.h"

#include "pictures/colour/rgbprofile.h"

#include <QColorSpace>
#include <QIODevice>

#include <libheif/heif.h>

#include <memory>

namespace heif {

namespace {

constexpr int ReaderApiVersion = 1;
constexpr int RgbaBytes = 4;
// 1 << 17 is 131072 pixels a side, eight times MaxSide.
constexpr int HeaderSideLimit = 1 << 17;

// libheif reads the file through these, from our device.
int64_t positionOf(void *device)
{
    return static_cast<QIODevice *>(device)->pos();
}

// libheif takes 0 as success, so a short read counts as a failure and a truncated file surfaces as
// a libheif error.
int readInto(void *data, size_t size, void *device)
{
    auto *file = static_cast<QIODevice *>(device);
    return file->read(static_cast<char *>(data), qint64(size)) == qint64(size) ? 0 : -1;
}

int seekTo(int64_t position, void *device)
{
    return static_cast<QIODevice *>(device)->seek(position) ? 0 : -1;
}

// The whole device is available at once, so a size past its end is reported as beyond EOF rather
// than waited for.
heif_reader_grow_status waitForSize(int64_t size, void *device)
{
    return size <= static_cast<QIODevice *>(device)->size()
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
}

// Positional initialisation: the order must match heif_reader's fields.
const heif_reader Reader {ReaderApiVersion, positionOf, readInto, seekTo, waitForSize};

struct ContextFree
{
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleFree
{
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageFree
{
    void operator()(heif_image *i) const { heif_image_release(i); }
};
struct OptionsFree
{
    void operator()(heif_decoding_options *o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;
using Image = std::unique_ptr<heif_image, ImageFree>;

// Anything other than memory or unsupported content counts as damage, including read failures from
// readInto and an Ok code passed in when no handle came back.
Failure failureOf(const heif_error &error)
{
    if (error.code == heif_error_Memory_allocation_error)
        return Failure::of(FailureKind::OutOfMemory);
    if (error.code == heif_error_Unsupported_feature
        || error.code == heif_error_Unsupported_filetype)
        return Failure::of(FailureKind::UnsupportedKind, QString::fromUtf8(error.message));
    return Failure::of(FailureKind::Damaged);
}

// The file's boxes, and its main picture.
struct Opened
{
    Context context;
    Handle handle;
    Failure failure;
};

// Each step that fails returns at once with the failure set, leaving the later members null.
Opened openMain(QIODevice &device)
{
    Opened opened;
    // Rewinding first makes the positions libheif seeks to count from the file's start.
    if (!device.seek(0)) {
        opened.failure = Failure::of(FailureKind::CannotRead);
        return opened;
    }
    opened.context.reset(heif_context_alloc());
    if (!opened.context) {
        opened.failure = Failure::of(FailureKind::OutOfMemory);
        return opened;
    }
    // Headers of larger pictures are read, so that their size can be told;
    // nothing is decoded past MaxSide.
    heif_context_set_maximum_image_size_limit(opened.context.get(), HeaderSideLimit);
    heif_error error
            = heif_context_read_from_reader(opened.context.get(), &Reader, &device, nullptr);
    if (error.code != heif_error_Ok) {
        opened.failure = failureOf(error);
        return opened;
    }
    heif_image_handle *handle = nullptr;
    error = heif_context_get_primary_image_handle(opened.context.get(), &handle);
    // Taken into ownership before the check, so a handle returned alongside an error is still
    // released.
    opened.handle.reset(handle);
    if (error.code != heif_error_Ok || !handle)
        opened.failure = failureOf(error);
    return opened;
}

// The colours the picture's file names: its ICC profile, else the code
// points of its colour box; untagged is sRGB.
QColorSpace coloursOf(const heif_image_handle *handle)
{
    // A size of 0 means the file has no ICC profile.
    const size_t iccBytes = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccBytes > 0) {
        QByteArray icc(qsizetype(iccBytes), '\0');
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return QColorSpace::fromIccProfile(icc);
        // An unreadable ICC profile gives an invalid colour space; the nclx box is not tried then.
        return {};
    }
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {};
    const auto coded
            = colour::codedColours(int(nclx->color_primaries), int(nclx->transfer_characteristics));
    heif_nclx_color_profile_free(nclx);
    if (!coded)
        return {};
    return QColorSpace::fromIccProfile(colour::rgbProfile(coded->primaries, coded->transfer));
}

// The picture's pixels as a QImage sharing libheif's memory, reduced to
// target when that is smaller.
QImage pixelsOf(Image image, QSize target, bool alpha)
{
    // The heif_image is handed to the QImage's cleanup function, so libheif's plane lives as long
    // as the shared image. Scaling happens only when target is smaller on both sides.
    int stride = 0;
    const uint8_t *plane
            = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        return {};
    // On the early return above, the unique_ptr still frees the image.
    heif_image *owned = image.release();
    const QImage shared(
            plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888,
            [](void *held) { heif_image_release(static_cast<heif_image *>(held)); }, owned);
    if (target.isValid() && target.width() < width && target.height() < height)
        return shared.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A copy of our own: libheif's memory goes back at once.
    return shared.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB32);
}

// convert_hdr_to_8bit makes 10- and 12-bit pictures come out at 8 bits a channel, matching the
// 8-bit QImage formats. When the options cannot be allocated, null is passed. On failure the image
// is null and error holds the reason.
Image decoded(const heif_image_handle *handle, bool alpha, heif_error *error)
{
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (options)
        options->convert_hdr_to_8bit = 1;
    heif_image *image = nullptr;
    *error = heif_decode_image(handle, &image, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                               options.get());
    return Image(image);
}

// A null cancel never stops.
bool told(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

} // namespace

Header readHeader(QIODevice &device)
{
    Header header;
    const Opened opened = openMain(device);
    if (opened.failure.failed()) {
        header.failure = opened.failure;
        return header;
    }
    header.size = QSize(heif_image_handle_get_width(opened.handle.get()),
                        heif_image_handle_get_height(opened.handle.get()));
    // A width or height of 0 marks the file as damaged even when libheif opened it.
    if (header.size.isEmpty())
        header.failure
                = Failure::of(FailureKind::Damaged, QStringLiteral("its size cannot be read"));
    return header;
}

Decoding decode(QIODevice &device, QSize target, const std::atomic<bool> *cancel, qint64 maxBytes,
                const std::function<void(QImage)> &early)
{
    Decoding result;
    const Opened opened = openMain(device);
    // A cancelled read that also failed reports both the failure and stopped.
    if (opened.failure.failed() || told(cancel)) {
        result.failure = opened.failure;
        result.stopped = told(cancel);
        return result;
    }
    const heif_image_handle *main = opened.handle.get();
    const QSize size(heif_image_handle_get_width(main), heif_image_handle_get_height(main));
    // libheif decodes the whole picture, planes and interleaved pixels.
    if (size.width() > MaxSide || size.height() > MaxSide
        || qint64(size.width()) * size.height() * RgbaBytes > maxBytes) {
        result.failure = Failure::tooLarge(size);
        return result;
    }
    const bool alpha = heif_image_handle_has_alpha_channel(main) != 0;
    const QColorSpace colours = coloursOf(main);
    // Example: for a 4000 x 3000 picture, a target of 800 x 600 is used as given, while 5000 x 600
    // keeps 4000 x 3000.
    const QSize wanted
            = target.isValid() && target.width() < size.width() && target.height() < size.height()
                      ? target
                      : size;

    heif_item_id thumbnailId = 0;
    // Only the first thumbnail ID is asked for; any failure on this path is ignored and decoding
    // goes on.
    if (early && heif_image_handle_get_list_of_thumbnail_IDs(main, &thumbnailId, 1) == 1) {
        heif_image_handle *thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(main, thumbnailId, &thumbnail).code == heif_error_Ok) {
            // Releases the thumbnail's handle when this block ends.
            const Handle held(thumbnail);
            heif_error error {};
            const bool thumbnailAlpha = heif_image_handle_has_alpha_channel(thumbnail) != 0;
            Image small = decoded(thumbnail, thumbnailAlpha, &error);
            if (small && !told(cancel)) {
                QImage pass = pixelsOf(std::move(small), QSize(), thumbnailAlpha);
                if (!pass.isNull()) {
                    // Scaled to wanted and tagged with the main picture's colours, so the early
                    // image matches the final one in size and profile.
                    pass = pass.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    pass.setColorSpace(colours);
                    early(std::move(pass));
                }
            }
        }
    }
    if (told(cancel)) {
        result.stopped = true;
        return result;
    }
    heif_error error {};
    Image image = decoded(main, alpha, &error);
    // A read stopped during decoding drops the decoded pixels.
    if (told(cancel)) {
        result.stopped = true;
        return result;
    }
    if (!image) {
        result.failure = failureOf(error);
        return result;
    }
    result.image = pixelsOf(std::move(image), wanted, alpha);
    // A null result, including a missing plane, is reported as out of memory.
    if (result.image.isNull()) {
        result.failure = Failure::of(FailureKind::OutOfMemory);
        return result;
    }
    result.image.setColorSpace(colours);
    return result;
}

} // namespace heif
