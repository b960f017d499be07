#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The entry i of a table of file names, or an empty text when i lies outside
// it: nothing ever reads outside the table.
[[nodiscard]] inline QString nameAt(const QStringList &names, qint64 i)
{
    return (i >= 0 && i < names.size()) ? names.at(i) : QString();
}
