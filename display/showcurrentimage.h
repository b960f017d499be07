#pragma once

#include <QString>

class PictureBox;
class QLabel;
struct ViewerState;

// Where a picture is shown: the display box and the status panel that names
// the picture, with the folder the names are in and the AutoResize choice.
struct DisplayView
{
    PictureBox *box = nullptr;
    QLabel *namePanel = nullptr;
    QString folder;
    bool autoResize = true;
};

// Shows the picture ImageNames[CurrentIndex] of the folder: measures it, fits
// it for the current display target, clears the box and paints it there, and
// names it in the status panel. A picture that cannot be shown leaves the box
// black and the panel says why. Returns whether the picture was shown.
bool ShowCurrentImage(ViewerState &state, const DisplayView &view);

// "folder/name", without doubling the slash of the root folder.
[[nodiscard]] QString picturePath(const QString &folder, const QString &name);
