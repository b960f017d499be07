#include "browser/folderlist.h"

#include "browser/naturalsort.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {
constexpr int PathRole = Qt::UserRole + 1;
}

FolderList::FolderList(QWidget *parent)
    : QListWidget(parent)
{
    setAccessibleName(QStringLiteral("Folders"));
    setUniformItemSizes(true);
    // Small folder icons keep the rows as compact as the file list's.
    setIconSize(QSize(16, 16));
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { setPath(item->data(PathRole).toString()); });
}

bool FolderList::setPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return false;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == m_path)
        return true;
    m_path = clean;
    fill();
    Q_EMIT Change();
    return true;
}

void FolderList::fill()
{
    clear();
    m_error.clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);

    // Ancestors, from the root down to the current folder.
    QStringList chain;
    for (QDir dir(m_path);;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &folder : std::as_const(chain)) {
        const QString name = depth == 0 ? folder : QFileInfo(folder).fileName();
        auto *item
                = new QListWidgetItem(openIcon, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(PathRole, folder);
        item->setToolTip(folder);
        current = item;
        ++depth;
    }

    const QFileInfo here(m_path);
    if (!here.isReadable() || !here.isExecutable()) {
        m_error = QStringLiteral("Cannot read the folder %1: no permission").arg(m_path);
    } else {
        QStringList subfolders
                = QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
        sortNaturally(subfolders);
        for (const QString &name : std::as_const(subfolders)) {
            auto *item = new QListWidgetItem(closedIcon,
                                             QString(depth * 2, QLatin1Char(' ')) + name, this);
            item->setData(PathRole, QDir(m_path).filePath(name));
        }
    }
    setCurrentItem(current);
    scrollToItem(current);
}
