/*
 * Reads the command line in two passes. QCommandLineParser handles help, version, unknown options
 * and the count of positional arguments. The raw argv bytes are then scanned again, so that the
 * single path keeps any bytes that are not UTF-8. asksOnlyForText is a separate check of the raw
 * arguments for the help or version flags.
 */
#include "app/commandline.h"

#include "base/filenames.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// The arguments that are not options, as the bytes the shell passed. The
// application object has already taken out the toolkit's own options.
QStringList rawPositionals(int argc, char **argv)
{
    QStringList list;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // After "--" every argument counts as a path; before it, only those not starting with '-'
        // count, plus a lone "-". For example, `-v pic.jpg` yields just pic.jpg.
        if (optionsEnded || !arg.startsWith('-') || arg == "-")
            list.append(decodeFileName(arg));
    }
    return list;
}

} // namespace

std::optional<QString> parseCommandLine(const QCoreApplication &app, int argc, char **argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Image browser and slideshow viewer for BMP, JPEG, GIF, WMF, EMF, "
                           "ICO, CUR, PNG, TIFF, WebP, HEIC, AVIF and JPEG XL pictures."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
            QStringLiteral("path"),
            QStringLiteral("A picture to show (its folder is opened), a folder to open, or a "
                           "file:// URL of either."),
            QStringLiteral("[FILE | FOLDER]"));
    parser.process(app);

    const QStringList parsed = parser.positionalArguments();
    if (parsed.size() > 1) {
        std::fprintf(stderr, "%s: give one file or folder, not %lld\n",
                     qPrintable(QCoreApplication::applicationName().toLower()),
                     static_cast<long long>(parsed.size()));
        return std::nullopt;
    }
    if (parsed.isEmpty())
        return QString();
    // The parser's text loses bytes that are not UTF-8; the raw argument
    // keeps them.
    const QStringList raw = rawPositionals(argc, argv);
    // When the raw scan does not find exactly one path, the parser's text is used instead.
    return raw.size() == 1 ? raw.first() : parsed.first();
}

bool asksOnlyForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Anything after "--" is a path, so a file named "--help" there does not count as a
        // request for help.
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v"
            || arg == "--version")
            return true;
    }
    return false;
}
