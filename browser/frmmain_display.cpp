// Showing the chosen picture in the main box, and reading its neighbours
// ahead so that a step shows them at once.

#include "browser/frmmain.h"

#include "app/viewerstate.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"

void frmMain::showPicture()
{
    ShowCurrentImage(m_state, mainView());
}

void frmMain::readNeighboursAhead()
{
    // The slideshow reads its own next slides.
    if (m_slideShowOpen)
        return;
    QList<PictureRequest> ahead;
    const DisplayView view = mainView();
    for (const qint64 index : {m_state.CurrentIndex + 1, m_state.CurrentIndex - 1}) {
        if (m_state.hasName(index))
            ahead.append(pictureRequestFor(view, m_state.nameAt(index)));
    }
    m_pictures->readAhead(ahead);
}
