/*
 * Gathers a picture's pixel size, format and file size, plus EXIF facts for JPEG files only, then
 * renders them as text in two forms. The first is a one-line summary that grows only while the
 * caller's fits test accepts it. The second is a list of labelled detail lines. The formatters
 * return an empty string for a value that makes no sense, and both addLine and the summary loop
 * drop empty values, so an absent fact leaves no trace. panelText joins the two forms.
 */
#include "pictures/picturefacts.h"

#include "base/numbertext.h"

#include <QDate>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <cmath>

namespace {

const QString Separator = QStringLiteral(", ");

// Decimal units, as the desktop's file managers count.
constexpr double UnitStep = 1000.0;
// Each pass in fileSize divides once more by UnitStep, so this order is the order the units are
// tried in; TB, the last, takes any larger size.
constexpr std::array<const char *, 4> Units {"kB", "MB", "GB", "TB"};
// Shorter times are shown as a fraction of a second, as cameras do.
constexpr double LongestFraction = 0.25001;
// The Flash tag's bits: it fired; the camera has no flash at all.
constexpr int FlashFired = 0x01;
constexpr int NoFlashFunction = 0x20;

double oneDecimal(double value)
{
    // Rounds to one decimal place: 2.84 becomes 28.4, which rounds to 28, giving 2.8.
    return std::round(value * 10.0) / 10.0;
}

// An f-number given as an APEX aperture value: f = 2^(Av / 2).
std::optional<double> fNumberOf(const exif::Facts &e)
{
    // A stored FNumber wins over the aperture value; with Av 5, 2^2.5 is about 5.66, which is
    // shown as f/5.7.
    if (e.fNumber)
        return e.fNumber->value();
    if (e.apertureValue)
        return std::exp2(e.apertureValue->value() / 2.0);
    return std::nullopt;
}

// The maker's name is left out where the model repeats it
// ("Canon" "Canon EOS 5D", "NIKON CORPORATION" "NIKON D750").
QString camera(const exif::Facts &e)
{
    const QString makeWord = e.make.section(QLatin1Char(' '), 0, 0);
    // With no model the make alone is returned, even when it is empty too.
    if (e.model.isEmpty())
        return e.make;
    // Only the make's first word is compared, so "NIKON CORPORATION" is matched by a model that
    // starts with "NIKON".
    if (makeWord.isEmpty() || e.model.startsWith(makeWord, Qt::CaseInsensitive))
        return e.model;
    return e.make + QLatin1Char(' ') + e.model;
}

void addLine(QStringList &lines, const QString &label, const QString &value)
{
    if (!value.isEmpty())
        lines.append(label + QStringLiteral(": ") + value);
}

} // namespace

PictureFacts readPictureFacts(QIODevice &file, const QByteArray &format, QSize pixelSize)
{
    PictureFacts facts;
    facts.pixelSize = pixelSize;
    facts.format = format;
    // A negative size is kept as it is; fileSize and summary then leave the file size out.
    facts.fileBytes = file.size();
    // EXIF is looked for only in JPEG files; for any other format the exif facts keep their
    // defaults.
    if (format == "jpeg") {
        const QByteArray block = exif::jpegExifBlock(file);
        if (!block.isEmpty())
            facts.exif = exif::readExif(block);
    }
    return facts;
}

namespace factstext {

QString formatName(const QByteArray &format)
{
    if (format == "webp")
        return QStringLiteral("WebP");
    if (format == "heif")
        return QStringLiteral("HEIC");
    if (format == "jxl")
        return QStringLiteral("JPEG XL");
    return QString::fromLatin1(format).toUpper();
}

QString fileSize(qint64 bytes)
{
    if (bytes < 0)
        return {};
    // Below 1000 bytes the count is shown exactly, in the singular for one byte.
    if (bytes < UnitStep)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    double value = double(bytes);
    for (const char *unit : Units) {
        value /= UnitStep;
        // One decimal below 100, none above; 999.96 kB is 1 MB.
        const double shown = value < 99.95 ? oneDecimal(value) : std::round(value);
        // A value that rounds up to 1000 moves on to the next unit; the last unit takes any value,
        // so past it only the number grows.
        if (shown < UnitStep || unit == Units.back())
            return numberText(shown) + QLatin1Char(' ') + QLatin1String(unit);
    }
    return {};
}

QString exposureTime(exif::Rational seconds)
{
    const double value = seconds.value();
    // Written so that NaN fails too: a zero, negative, NaN or infinite time gives no text.
    if (!(value > 0) || !std::isfinite(value))
        return {};
    // Below a quarter of a second the reciprocal is shown, with a little slack so that 1/4 itself
    // counts: 0.004 s gives 1/250 s, while 0.3 s stays 0.3 s.
    if (value < LongestFraction)
        return QStringLiteral("1/%1 s").arg(std::llround(1.0 / value));
    return numberText(oneDecimal(value)) + QStringLiteral(" s");
}

// Tested as shown, after rounding: a lens is never f/0, nor 0 mm long, so a
// value that rounds to zero (1/4294967295) says nothing and is left out.
QString fNumber(double f)
{
    const double shown = std::isfinite(f) ? oneDecimal(f) : 0.0;
    return shown > 0 ? QStringLiteral("f/") + numberText(shown) : QString();
}

QString iso(int speed)
{
    return speed > 0 ? QStringLiteral("ISO %1").arg(speed) : QString();
}

QString focalLength(double mm)
{
    const double shown = std::isfinite(mm) ? oneDecimal(mm) : 0.0;
    return shown > 0 ? numberText(shown) + QStringLiteral(" mm") : QString();
}

QString exposureBias(double ev)
{
    if (!std::isfinite(ev))
        return {};
    const double shown = oneDecimal(ev);
    // Rounding first means -0.04 becomes -0.0, which equals zero, so it shows as "0 EV" with no
    // sign.
    if (shown == 0)
        return QStringLiteral("0 EV");
    // Only positive values get a plus written here.
    return (shown > 0 ? QStringLiteral("+") : QString()) + numberText(shown)
           + QStringLiteral(" EV");
}

QString dateTaken(const QString &exifDate, bool withSeconds)
{
    // Colon, slash or hyphen separate the date, and space or T comes before the time; the seconds
    // are optional, and because the pattern is anchored only at the start, anything after them is
    // ignored.
    static const QRegularExpression pattern(
            QStringLiteral(R"(^(\d{4})[:/-](\d{2})[:/-](\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?)"));
    const QRegularExpressionMatch m = pattern.match(exifDate);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A missing seconds group gives an empty capture, so toInt yields 0 and the seconds are :00.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Rejects values such as "0000:00:00 00:00:00", where month 0 makes the date invalid.
    if (!date.isValid() || !time.isValid())
        return {};
    return date.toString(QStringLiteral("yyyy-MM-dd "))
           + time.toString(withSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString summary(const PictureFacts &facts, const std::function<bool(const QString &line)> &fits)
{
    if (facts.isEmpty())
        return {};
    QString line = QStringLiteral("%1 x %2 %3")
                           .arg(facts.pixelSize.width())
                           .arg(facts.pixelSize.height())
                           .arg(formatName(facts.format));
    // A negative byte count means the size is unknown, and it is left out.
    if (facts.fileBytes >= 0)
        line += Separator + fileSize(facts.fileBytes);
    const exif::Facts &e = facts.exif;
    const QString essentials[] = {
            e.exposureTime ? exposureTime(*e.exposureTime) : QString(),
            fNumber(fNumberOf(e).value_or(0)),
            iso(e.iso.value_or(0)),
            e.focalLength ? focalLength(e.focalLength->value()) : QString(),
            dateTaken(e.dateTaken, false),
    };
    // The size and format are always kept, whatever fits says; each essential is then tested
    // against the line built so far, so a later, shorter one may still fit after a longer one was
    // refused.
    for (const QString &essential : essentials) {
        if (essential.isEmpty())
            continue;
        const QString longer = line + Separator + essential;
        if (fits(longer))
            line = longer;
    }
    return line;
}

QStringList details(const PictureFacts &facts)
{
    if (facts.isEmpty())
        return {};
    QStringList lines;
    addLine(lines, QStringLiteral("Size"),
            QStringLiteral("%1 x %2 pixels")
                    .arg(facts.pixelSize.width())
                    .arg(facts.pixelSize.height()));
    addLine(lines, QStringLiteral("Format"), formatName(facts.format));
    QString size = fileSize(facts.fileBytes);
    // The exact count, grouped as the locale writes numbers, is added only when the short form is
    // rounded, from 1000 bytes up.
    if (facts.fileBytes >= UnitStep)
        size += QStringLiteral(" (%1 bytes)").arg(QLocale().toString(facts.fileBytes));
    addLine(lines, QStringLiteral("File size"), size);

    const exif::Facts &e = facts.exif;
    addLine(lines, QStringLiteral("Camera"), camera(e));
    addLine(lines, QStringLiteral("Lens"), e.lens);
    addLine(lines, QStringLiteral("Taken"), dateTaken(e.dateTaken, true));
    if (e.exposureTime)
        addLine(lines, QStringLiteral("Exposure time"), exposureTime(*e.exposureTime));
    addLine(lines, QStringLiteral("Aperture"), fNumber(fNumberOf(e).value_or(0)));
    addLine(lines, QStringLiteral("Sensitivity"), iso(e.iso.value_or(0)));
    if (e.focalLength) {
        QString focal = focalLength(e.focalLength->value());
        // The 35 mm equivalent is added only when a focal length is shown and the equivalent is
        // positive.
        if (!focal.isEmpty() && e.focalLength35mm.value_or(0) > 0)
            focal += QStringLiteral(" (%1 on 35 mm film)").arg(focalLength(*e.focalLength35mm));
        addLine(lines, QStringLiteral("Focal length"), focal);
    }
    if (e.exposureBias)
        addLine(lines, QStringLiteral("Exposure bias"), exposureBias(e.exposureBias->value()));
    // Flash is left out when the camera reports no flash function; otherwise bit 0 tells whether
    // it fired.
    if (e.flash && !(*e.flash & NoFlashFunction))
        addLine(lines, QStringLiteral("Flash"),
                (*e.flash & FlashFired) ? QStringLiteral("fired") : QStringLiteral("did not fire"));
    addLine(lines, QStringLiteral("Software"), e.software);
    addLine(lines, QStringLiteral("Artist"), e.artist);
    addLine(lines, QStringLiteral("Copyright"), e.copyright);
    return lines;
}

QString panelText(const PictureFacts &facts, const std::function<bool(const QString &line)> &fits)
{
    if (facts.isEmpty())
        return {};
    // The summary is the first line, and each detail follows on a line of its own.
    return summary(facts, fits) + QLatin1Char('\n') + details(facts).join(QLatin1Char('\n'));
}

} // namespace factstext
