#include "browser/filelist.h"

#include "browser/naturalsort.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>

FileList::FileList(QWidget *parent)
    : QListWidget(parent)
{
    setAccessibleName(QStringLiteral("Files"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A new current row comes from a click or a key: both choose the file.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_byProgram && row >= 0)
            Q_EMIT Click();
    });
    // A click on the entry that is already selected chooses it again.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (row(item) == m_rowAtPress)
            Q_EMIT Click();
    });
}

void FileList::mousePressEvent(QMouseEvent *event)
{
    m_rowAtPress = currentRow();
    QListWidget::mousePressEvent(event);
}

void FileList::setPath(const QString &folder)
{
    m_path = QDir::cleanPath(folder);
    relist();
}

void FileList::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    relist();
}

void FileList::setListIndex(qint64 index)
{
    m_byProgram = true;
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
    } else {
        setCurrentRow(int(index));
        scrollToItem(item(int(index)));
    }
    m_byProgram = false;
}

void FileList::relist()
{
    m_byProgram = true;
    clear();
    m_names.clear();
    m_error.clear();
    const QFileInfo info(m_path);
    if (m_path.isEmpty()) {
        // Nothing chosen yet.
    } else if (!info.isDir()) {
        m_error = QStringLiteral("Cannot list the folder %1: it does not exist").arg(m_path);
    } else if (!info.isReadable() || !info.isExecutable()) {
        m_error = QStringLiteral("Cannot list the folder %1: no permission").arg(m_path);
    } else {
        const QStringList filters = m_pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Without QDir::CaseSensitive the patterns match ignoring case; without
        // QDir::Hidden dot files stay out.
        m_names = QDir(m_path).entryList(filters, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        sortNaturally(m_names);
        addItems(m_names);
    }
    m_byProgram = false;
}
