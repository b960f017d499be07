#pragma once

#include "pictures/imagefit.h"

#include <QString>

#include <optional>

class PictureBox;
class PictureDisplay;
class QLabel;
class StatusPanel;
struct DecodedPicture;
struct PaintTarget;
struct PictureRequest;
struct ViewerState;

// Where a picture is shown: the display box, the status panel that names the
// picture, the box's side of the picture service, the folder the names are
// in, the box pictures are fitted into and whether large ones are reduced
// (the main box when AutoResize is on, the slideshow box always), and the
// panel that gives the picture's facts, if the window has one.
struct DisplayView
{
    PictureBox *box = nullptr;
    QLabel *namePanel = nullptr;
    PictureDisplay *display = nullptr;
    QString folder;
    FitBox fitBox = MainFitBox;
    bool reduce = true;
    StatusPanel *factsPanel = nullptr;

    // The box as decoding sees it.
    [[nodiscard]] PaintTarget paintTarget() const;
};

// Shows the picture ImageNames[CurrentIndex] of the view's folder. The
// picture is read off the GUI thread; the box keeps what it shows until it
// arrives. Then it is measured, fitted, the box is cleared and it is painted
// there, the status panel names it and the facts panel gives its facts. A
// progressive JPEG's first passes are painted in the box as they come,
// fitted as the picture will be, the panels left as they are until the
// picture itself is in. A
// picture that cannot be shown leaves the box black, the panel says why and
// the facts panel is cleared. A picture slow to come is named in the panel
// while it is waited for, the facts panel cleared; one whose file stops answering is given up (see
// PictureDisplay). The view's display sends
// pictureReady when done.
void ShowCurrentImage(const ViewerState &state, const DisplayView &view);

// The same sequence for the file name of the view's folder, whatever the
// state's names hold.
void ShowNamedImage(const DisplayView &view, const QString &name);

// The same sequence done at once on the calling thread. Returns the layout
// the picture was painted with, or nothing when it could not be shown.
std::optional<ImageFit> ShowCurrentImageNow(const ViewerState &state, const DisplayView &view);

// The request ShowCurrentImage makes for the picture named name.
[[nodiscard]] PictureRequest pictureRequestFor(const DisplayView &view, const QString &name);

// The end of the sequence once the picture is read: the box cleared and
// painted with the fitted layout, the panel written. Returns that layout, or
// nothing when the picture could not be shown (the box is black and the
// panel says why).
std::optional<ImageFit> paintDecodedPicture(const DisplayView &view, const QString &name,
                                            const PaintTarget &target,
                                            const DecodedPicture &picture);

// A first pass of a picture still being read, painted in the box as the
// picture will be; the panels are left alone.
void paintEarlyPass(const DisplayView &view, const PaintTarget &target,
                    const DecodedPicture &picture);

// The box cleared and the panel saying that the list has no file at index.
void showMissingPicture(const DisplayView &view, qint64 index);

// "folder/name", without doubling the slash of the root folder.
[[nodiscard]] QString picturePath(const QString &folder, const QString &name);
