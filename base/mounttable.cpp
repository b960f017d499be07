/*
 * Reads the mount table, splits each line into device, mount point and type with octal escapes
 * undone, and tells which mount holds a path by comparing names only. MountTable keeps the cleaned
 * mount points and reads the table again through its reader when it has never read it or the last
 * reading is a second old. The free mountPointOf then picks the longest root that equals the path
 * or is a folder above it.
 */
#include "base/mounttable.h"

#include "base/filenames.h"

#include <QDir>
#include <QFile>

namespace {

// Read again after this long: mounts come and go while the program runs.
constexpr qint64 FreshForMs = 1000;

// Undoes the mount table's octal escapes: "\040" is a space.
QByteArray unescapeOctal(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // A backslash counts as an escape only when three characters follow it. For example, in
        // "a\040b" the escape at index 1 turns "040" into 32, a space, and the loop goes on at
        // 'b'.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            // A value of 256 or more, such as "\777", or digits that are not octal, leave the
            // backslash and what follows as written.
            if (ok && digits.size() == 3 && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

} // namespace

QList<MountEntry> parseMountTable(const QByteArray &text)
{
    QList<MountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        // simplified() folds runs of blanks and tabs into one space, so single-space splitting
        // finds the fields; lines with fewer than three fields, such as the empty last line, are
        // skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields.at(1).isEmpty())
            continue;
        entries.append(MountEntry {unescapeOctal(fields.at(0)),
                                   decodeFileName(unescapeOctal(fields.at(1))),
                                   unescapeOctal(fields.at(2))});
    }
    return entries;
}

QByteArray readMountTableText()
{
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString mountPointOf(const QStringList &roots, const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    QString best = QStringLiteral("/");
    for (const QString &root : roots) {
        // The added slash stops "/mnt/a" from holding "/mnt/ab". Given roots "/mnt" and "/mnt/a",
        // the path "/mnt/a/x.jpg" is held by both, and the longer "/mnt/a" wins.
        const bool holds = clean == root || clean.startsWith(root + QLatin1Char('/'));
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

MountTable::MountTable(TextReader read)
    : m_read(std::move(read))
{ }

QString MountTable::mountPointOf(const QString &path)
{
    // An invalid timer means the table has never been read.
    if (!m_readAt.isValid() || m_readAt.elapsed() >= FreshForMs) {
        m_roots.clear();
        for (const MountEntry &entry : parseMountTable(m_read()))
            m_roots.append(QDir::cleanPath(entry.root));
        m_readAt.start();
    }
    return ::mountPointOf(m_roots, path);
}
