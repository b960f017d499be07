#pragma once

#include <QListWidget>
#include <QStringList>

// The file list: the files of one folder whose names match a ";"-separated
// pattern list, ignoring case, sorted as a file manager sorts. Hidden files
// are not listed. Click is sent when the user clicks a name or moves the
// selection with the keyboard; a selection made by the program sends nothing.
class FileList : public QListWidget
{
    Q_OBJECT

public:
    explicit FileList(QWidget *parent);

    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString &folder);
    [[nodiscard]] QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);

    [[nodiscard]] const QStringList &names() const { return m_names; }
    [[nodiscard]] qint64 listCount() const { return m_names.size(); }
    // The selected entry, or -1.
    [[nodiscard]] qint64 listIndex() const { return currentRow(); }
    // Selects entry index without sending Click; an index outside the list
    // clears the selection.
    void setListIndex(qint64 index);
    // Why the folder could not be listed, or empty.
    [[nodiscard]] QString error() const { return m_error; }

Q_SIGNALS:
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void relist();

    QString m_path;
    QString m_pattern;
    QStringList m_names;
    QString m_error;
    bool m_byProgram = false;
    int m_rowAtPress = -1;
};
