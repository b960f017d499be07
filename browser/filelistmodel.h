#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The file list's rows: one file name a row. Names are kept as listed (a
// name that is not UTF-8 holds escaped bytes); the row shows, and tells a
// screen reader, the name with those bytes written visibly.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    [[nodiscard]] const QStringList &names() const { return m_names; }
    // Replaces every row at once.
    void setNames(QStringList names);
    // Empties the list and hands its names over.
    [[nodiscard]] QStringList takeNames();

private:
    QStringList m_names;
};
