#pragma once

#include <QString>

class PictureBox;
class PictureDisplay;
class QLabel;
struct DecodedPicture;
struct PaintTarget;
struct PictureRequest;
struct ViewerState;

// Where a picture is shown: the display box, the status panel that names the
// picture, the box's side of the picture service, the folder the names are
// in and the AutoResize choice.
struct DisplayView
{
    PictureBox *box = nullptr;
    QLabel *namePanel = nullptr;
    PictureDisplay *display = nullptr;
    QString folder;
    bool autoResize = true;
};

// Shows the picture ImageNames[CurrentIndex] of the folder. The picture is
// read off the GUI thread; the box keeps what it shows until it arrives.
// Then it is measured, fitted for the display target of the moment of the
// call, the box is cleared and it is painted there, and the status panel
// names it. A picture that cannot be shown leaves the box black and the
// panel says why. The view's display sends pictureReady when done.
void ShowCurrentImage(ViewerState &state, const DisplayView &view);

// The same sequence done at once on the calling thread. Returns whether the
// picture was shown.
bool ShowCurrentImageNow(ViewerState &state, const DisplayView &view);

// The request ShowCurrentImage makes for the picture named name.
[[nodiscard]] PictureRequest pictureRequestFor(const ViewerState &state, const DisplayView &view,
                                               const QString &name);

// The end of the sequence once the picture is read: the fitted layout into
// the state, the box cleared and painted, the panel written. Returns whether
// the picture was shown.
bool paintDecodedPicture(ViewerState &state, const DisplayView &view, const QString &name,
                         const PaintTarget &target, const DecodedPicture &picture);

// "folder/name", without doubling the slash of the root folder.
[[nodiscard]] QString picturePath(const QString &folder, const QString &name);
