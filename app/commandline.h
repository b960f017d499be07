#pragma once

#include <QString>

#include <optional>

class QCoreApplication;

// The command line: fotrina [FILE | FOLDER], --help, --version.
//
// Prints the help or the version and ends the program for --help and
// --version, and ends it with status 1 for an unknown option. Returns the
// path given (empty when none), or nothing after a usage error it has
// reported. The path is taken from the raw argument bytes through
// decodeFileName(), so a name that is not UTF-8 survives.
[[nodiscard]] std::optional<QString> parseCommandLine(const QCoreApplication &app, int argc,
                                                      char **argv);

// Whether the command line only asks for the help or the version, which are
// printed without opening a window (and so without a display).
[[nodiscard]] bool asksOnlyForText(int argc, char **argv);
