/*
 * Holds the file list's names as a flat list model, one name a row, shown through visibleFileName.
 * setNames() and takeNames() swap the whole list inside one model reset, so views never see rows
 * and names out of step.
 */
#include "browser/filelistmodel.h"

#include "base/filenames.h"

#include <utility>

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return visibleFileName(m_names.at(index.row()));
    default:
        return {};
    }
}

void FileListModel::setNames(QStringList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

QStringList FileListModel::takeNames()
{
    beginResetModel();
    // The model is left empty and the caller owns the old names.
    QStringList names = std::exchange(m_names, {});
    endResetModel();
    return names;
}
