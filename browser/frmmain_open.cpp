// Opening the file or folder named on the command line, or dropped on the
// window.

#include "browser/frmmain.h"

#include "app/startpath.h"
#include "base/filenames.h"
#include "base/safeopen.h"
#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/filepattern.h"
#include "browser/folderlist.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/showcurrentimage.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <utility>

void frmMain::openPath(const QString &path)
{
    const StartPath start = startPathFor(path, workingFolder());
    if (start.kind == StartPath::Kind::Problem) {
        panel(1)->setText(start.problem);
        return;
    }
    // A picture shown ahead for a path opened before this one goes.
    takeBackPictureShownAhead();
    m_pendingName = start.name;
    m_pendingProblem.clear();

    // The drive and the folder, as a user picks them.
    drvSelect->showVolumeOf(start.folder);
    const bool alreadyThere = dirSelect->path() == start.folder;
    // startPathFor has just found it a folder: no second look off the thread.
    dirSelect->setKnownFolder(start.folder);
    // Choosing the folder that is already shown still lists it afresh.
    if (alreadyThere)
        dirSelect_Change();

    if (start.kind == StartPath::Kind::File)
        showFormatOf(start.name);
    showPendingFileAhead();
    // The name is chosen once the folder's listing is in (filSelect_Listed).
    if (!filSelect->isListing())
        selectPendingFile();
}

void frmMain::showPendingFileAhead()
{
    // Only while no picture has been chosen: what the box shows then is the
    // start-up picture, which can be given back should the name not be
    // listed after all. A hidden file never is.
    if (m_pictureChosen || m_pendingName.isEmpty() || m_pendingName.startsWith(QLatin1Char('.')))
        return;
    m_shownAhead = m_pendingName;
    m_panel2BeforeAhead = panel(2)->text();
    // Not decoded at all when the picture comes first.
    picBoxMain->skipUndecodedStartupPicture();
    DisplayView view = mainView();
    view.folder = filSelect->path();
    ShowNamedImage(view, m_pendingName);
}

void frmMain::takeBackPictureShownAhead()
{
    if (std::exchange(m_shownAhead, QString()).isEmpty())
        return;
    m_mainDisplay->cancel();
    picBoxMain->showStartupPicture(startupPicture());
    panel(2)->setText(std::exchange(m_panel2BeforeAhead, QString()));
    panel(3)->setText(QString());
}

namespace {

// The first local file or folder a drag carries, or an empty text.
QString droppedPath(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (droppedPath(event->mimeData()).isEmpty()) {
        event->ignore(); // nothing this window can open
        return;
    }
    event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent *event)
{
    const QString path = droppedPath(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // As `fotrina PATH` opens it: a folder is chosen, a file also shown.
    openPath(path);
}

void frmMain::showFormatOf(const QString &name)
{
    const int format = formatIndexOf(name);
    if (format < 0) {
        m_pendingName.clear();
        m_pendingProblem = QStringLiteral("Cannot show \"%1\": Fotrina shows BMP, JPEG, GIF, WMF, "
                                          "EMF, ICO, CUR, PNG, TIFF, WebP, HEIC, AVIF and JPEG XL pictures")
                                   .arg(visibleFileName(name));
        return;
    }
    QCheckBox *const boxes[] = {chkFormatBmp, chkFormatJpgJpeg, chkFormatGif, chkFormatWmfEmf,
                                chkFormatIco, chkFormatCur,     chkFormatMore};
    if (boxes[format]->isChecked())
        return;
    // As the user does it: tick the box, then press SET.
    boxes[format]->setChecked(true);
    chkFormat_Click();
    cmdFormatSet_Click();
}

void frmMain::selectPendingFile()
{
    if (!m_pendingProblem.isEmpty()) {
        panel(1)->setText(std::exchange(m_pendingProblem, QString()));
        return;
    }
    if (m_pendingName.isEmpty())
        return;
    const QString name = std::exchange(m_pendingName, QString());
    const qint64 index = filSelect->names().indexOf(name);
    if (index < 0 || m_shownAhead != name)
        takeBackPictureShownAhead();
    m_shownAhead.clear();
    if (index < 0) {
        // A folder that could not be listed has said so in panel 1 already.
        if (!filSelect->error().isEmpty())
            return;
        const QString why = name.startsWith(QLatin1Char('.'))
                                    ? QStringLiteral("hidden files are not listed")
                                    : QStringLiteral("it is not in the file list");
        panel(1)->setText(QStringLiteral("Cannot show \"%1\": %2").arg(visibleFileName(name), why));
        return;
    }
    filSelect->setListIndex(index);
    filSelect_Click();
    // As after a click on the name: the arrow keys step from it at once.
    filSelect->setFocus(Qt::OtherFocusReason);
}
