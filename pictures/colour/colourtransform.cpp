#include "pictures/colour/colourtransform.h"

#include "pictures/colour/profilebudget.h"
#include "pictures/colour/profilelimits.h"
#include "pictures/colour/screenprofile.h"
#include "pictures/colour/srgbprofile.h"

#include <QCryptographicHash>

#include <lcms2.h>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <new>

namespace colour {

namespace {

constexpr int IccHeaderBytes = 128;
constexpr int IccColourSpaceAt = 16;
// Transforms kept for pairs of profiles seen lately: a folder's photos
// mostly share one or two profiles.
constexpr std::size_t MaxCachedTransforms = 16;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr cmsUInt32Number Rgb32Format = TYPE_BGRA_8; // 0xAARRGGBB in memory order
#else
constexpr cmsUInt32Number Rgb32Format = TYPE_ARGB_8;
#endif

struct ProfileDeleter
{
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
using ProfilePtr = std::unique_ptr<void, ProfileDeleter>;

struct Transform
{
    explicit Transform(cmsHTRANSFORM h)
        : handle(h)
    { }
    ~Transform()
    {
        if (handle)
            cmsDeleteTransform(handle);
    }
    Transform(const Transform &) = delete;
    Transform &operator=(const Transform &) = delete;
    cmsHTRANSFORM handle;
};

// What building a transform gave: the transform, or why there is none.
struct Built
{
    std::shared_ptr<const Transform> transform;
    QString failure;
};

// A transform being built or built. Only the thread that builds it fills
// it in; others asking for the same pair wait here, never on the cache.
struct Pending
{
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    Built built;

    void finish(Built result)
    {
        const std::lock_guard lock(mutex);
        built = std::move(result);
        done = true;
        ready.notify_all();
    }
    Built wait()
    {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return done; });
        return built;
    }
};

struct CacheEntry
{
    QByteArray sourceDigest; // of the profile, not the profile: up to 4 MiB each
    quint64 screen = 0;
    cmsUInt32Number inFormat = 0;
    std::shared_ptr<Pending> pending;
};

// Whether a profile describes sRGB, for the profiles seen lately.
struct SrgbVerdict
{
    QByteArray digest;
    bool srgb = false;
};

// Standard mutexes rather than Qt's: ThreadSanitizer sees them. The cache's
// lock is held only to look up and insert, never while lcms works.
std::mutex cacheMutex;
std::list<CacheEntry> cache; // most recently used first
std::list<SrgbVerdict> srgbVerdicts; // under cacheMutex, most recent first
std::mutex hookMutex;
std::function<void(const QByteArray &)> buildHook;

QByteArray digestOf(const QByteArray &icc)
{
    return QCryptographicHash::hash(icc, QCryptographicHash::Sha256);
}

ProfilePtr openProfile(const QByteArray &icc)
{
    if (icc.isEmpty())
        return ProfilePtr(cmsCreate_sRGBProfile());
    return ProfilePtr(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

cmsColorSpaceSignature spaceOfFormat(cmsUInt32Number format)
{
    switch (T_COLORSPACE(format)) {
    case PT_GRAY:
        return cmsSigGrayData;
    case PT_CMYK:
        return cmsSigCmykData;
    default:
        return cmsSigRgbData;
    }
}

// Builds the transform from source to screen for pixels of inFormat, or
// says why not. Shared by every worker thread: made without lcms's
// one-pixel cache, the only state a transform changes while it runs.
std::shared_ptr<const Transform> buildTransform(const QByteArray &source,
                                                const ScreenProfile &screen,
                                                cmsUInt32Number inFormat, QString *why)
{
    if (source.size() > MaxProfileBytes) {
        *why = QStringLiteral("the colour profile is too large");
        return {};
    }
    if (!source.isEmpty()) {
        const QString outOfProportion = profileOutOfProportion(source);
        if (!outOfProportion.isEmpty()) {
            *why = outOfProportion;
            return {};
        }
    }
    const ProfilePtr in = openProfile(source);
    if (!in) {
        *why = QStringLiteral("the colour profile is damaged");
        return {};
    }
    if (cmsGetColorSpace(in.get()) != spaceOfFormat(inFormat)) {
        *why = QStringLiteral("the colour profile does not describe the picture's colours");
        return {};
    }
    const ProfilePtr out = openProfile(screen.icc);
    if (!out || cmsGetColorSpace(out.get()) != cmsSigRgbData) {
        *why = QStringLiteral("the screen's colour profile cannot be used");
        return {};
    }
    // Perceptual where the profile has a table for it; else relative
    // colorimetric, with black-point compensation so shadows keep detail.
    const bool perceptual = cmsIsCLUT(in.get(), INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT);
    const cmsUInt32Number intent = perceptual ? INTENT_PERCEPTUAL : INTENT_RELATIVE_COLORIMETRIC;
    cmsUInt32Number flags = cmsFLAGS_NOCACHE;
    if (!perceptual)
        flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    cmsHTRANSFORM handle
            = cmsCreateTransform(in.get(), inFormat, out.get(), Rgb32Format, intent, flags);
    if (!handle) {
        *why = QStringLiteral("the colour profile cannot be used");
        return {};
    }
    return std::make_shared<const Transform>(handle);
}

// The transform for this pair, built once and kept. Built outside the
// cache's lock: a second request for the pair waits for the first build,
// requests for other pairs never do.
std::shared_ptr<const Transform> transformFor(const QByteArray &source, const ScreenProfile &screen,
                                              cmsUInt32Number inFormat, QString *why)
{
    const QByteArray digest = digestOf(source);
    std::shared_ptr<Pending> pending;
    bool mine = false;
    {
        const std::lock_guard lock(cacheMutex);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->screen == screen.id && it->inFormat == inFormat
                && it->sourceDigest == digest) {
                cache.splice(cache.begin(), cache, it);
                pending = it->pending;
                break;
            }
        }
        if (!pending) {
            pending = std::make_shared<Pending>();
            mine = true;
            cache.push_front(CacheEntry {digest, screen.id, inFormat, pending});
            if (cache.size() > MaxCachedTransforms)
                cache.pop_back();
        }
    }
    if (mine) {
        Built built;
        try {
            std::function<void(const QByteArray &)> hook;
            {
                const std::lock_guard lock(hookMutex);
                hook = buildHook;
            }
            if (hook)
                hook(source);
            built.transform = buildTransform(source, screen, inFormat, &built.failure);
        } catch (const std::bad_alloc &) {
            built = Built {{}, QStringLiteral("not enough memory to convert the colours")};
        }
        pending->finish(built);
    }
    const Built built = pending->wait();
    *why = built.failure;
    return built.transform;
}

// Whether the profile describes sRGB, worked out once for each profile.
bool isSrgbProfile(const QByteArray &icc)
{
    const QByteArray digest = digestOf(icc);
    {
        const std::lock_guard lock(cacheMutex);
        for (auto it = srgbVerdicts.begin(); it != srgbVerdicts.end(); ++it) {
            if (it->digest == digest) {
                srgbVerdicts.splice(srgbVerdicts.begin(), srgbVerdicts, it);
                return it->srgb;
            }
        }
    }
    const bool srgb = describesSrgb(icc);
    const std::lock_guard lock(cacheMutex);
    srgbVerdicts.push_front(SrgbVerdict {digest, srgb});
    if (srgbVerdicts.size() > MaxCachedTransforms)
        srgbVerdicts.pop_back();
    return srgb;
}

} // namespace

QByteArray profileColourSpace(const QByteArray &icc)
{
    if (icc.size() < IccHeaderBytes)
        return {};
    return icc.mid(IccColourSpaceAt, 4);
}

namespace {

QString convertWith(QImage &image, const QByteArray &sourceIcc, const ScreenProfile &screen)
{
    if (sourceIcc.isEmpty() && screen.isSrgb())
        return {};
    const bool grey = image.format() == QImage::Format_Grayscale8
                      || image.format() == QImage::Format_Grayscale16;
    if (!sourceIcc.isEmpty()) {
        const QByteArray space = profileColourSpace(sourceIcc);
        if (space != (grey ? QByteArrayLiteral("GRAY") : QByteArrayLiteral("RGB ")))
            return QStringLiteral("the colour profile does not describe the picture's colours");
    }
    if (grey && !sourceIcc.isEmpty()) {
        QString why;
        const auto transform = transformFor(sourceIcc, screen, TYPE_GRAY_8, &why);
        if (!transform)
            return why;
        if (image.format() != QImage::Format_Grayscale8)
            image.convertTo(QImage::Format_Grayscale8);
        QImage out(image.size(), QImage::Format_RGB32);
        if (out.isNull())
            return QStringLiteral("not enough memory to convert the colours");
        out.fill(0xffffffffu);
        cmsDoTransformLineStride(transform->handle, image.constBits(), out.bits(),
                                 cmsUInt32Number(image.width()), cmsUInt32Number(image.height()),
                                 cmsUInt32Number(image.bytesPerLine()),
                                 cmsUInt32Number(out.bytesPerLine()), 0, 0);
        out.setDevicePixelRatio(image.devicePixelRatio());
        image = out;
        return {};
    }

    // Four bytes a pixel; the fourth (alpha, or RGB32's 0xff) is left as it is.
    const bool alpha = image.hasAlphaChannel();
    QString why;
    const auto transform = transformFor(sourceIcc, screen, Rgb32Format, &why);
    if (!transform)
        return why;

    if (image.format() == QImage::Format_Indexed8) {
        // A palette picture: convert the palette, not the pixels.
        QList<QRgb> table = image.colorTable();
        cmsDoTransform(transform->handle, table.constData(), table.data(),
                       cmsUInt32Number(table.size()));
        image.setColorTable(table);
        return {};
    }
    const QImage::Format wanted = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    if (image.isNull())
        return QStringLiteral("not enough memory to convert the colours");
    uchar *bits = image.bits();
    cmsDoTransformLineStride(transform->handle, bits, bits, cmsUInt32Number(image.width()),
                             cmsUInt32Number(image.height()), cmsUInt32Number(image.bytesPerLine()),
                             cmsUInt32Number(image.bytesPerLine()), 0, 0);
    return {};
}

} // namespace

QString convertToScreen(QImage &image, const QByteArray &sourceIcc, const ScreenProfile &screen)
{
    if (image.isNull())
        return {};
    const bool grey = image.format() == QImage::Format_Grayscale8
                      || image.format() == QImage::Format_Grayscale16;
    // An sRGB profile, as most cameras write: as an untagged picture, with
    // no transform at all on an sRGB screen.
    const bool srgb = !grey && profileColourSpace(sourceIcc) == QByteArrayLiteral("RGB ")
                      && isSrgbProfile(sourceIcc);
    const QByteArray icc = srgb ? QByteArray() : sourceIcc;
    const QString why = convertWith(image, icc, screen);
    if (!why.isEmpty() && !icc.isEmpty())
        convertWith(image, {}, screen); // a profile that cannot be used: taken as sRGB
    return why;
}

void prepareForScreen(const ScreenProfile &screen)
{
    QString why;
    transformFor({}, screen, Rgb32Format, &why);
}

void setTransformBuildHook(std::function<void(const QByteArray &)> hook)
{
    const std::lock_guard lock(hookMutex);
    buildHook = std::move(hook);
}

QImage cmykToScreen(const uchar *cmyk, int width, int height, qsizetype stride, bool inverted,
                    const QByteArray &sourceIcc, const ScreenProfile &screen, QString *why)
{
    const cmsUInt32Number format = inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
    QString failure;
    const auto transform = transformFor(sourceIcc, screen, format, &failure);
    if (!transform) {
        if (why)
            *why = failure;
        return {};
    }
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull()) {
        if (why)
            *why = QStringLiteral("not enough memory to convert the colours");
        return {};
    }
    out.fill(0xffffffffu);
    cmsDoTransformLineStride(transform->handle, cmyk, out.bits(), cmsUInt32Number(width),
                             cmsUInt32Number(height), cmsUInt32Number(stride),
                             cmsUInt32Number(out.bytesPerLine()), 0, 0);
    return out;
}

} // namespace colour
