#pragma once

#include "dialogs/textdialog.h"

class QLabel;

// "Fotrina - ReadMe": the read-me text, read from "ReadMe.txt" each time the
// dialog opens, under a title.
class frmReadMe : public TextDialog
{
    Q_OBJECT

public:
    explicit frmReadMe(QWidget *parent = nullptr);

    QLabel *lblReadMe = nullptr;
    TextBox *txtReadMe = nullptr;
    QPushButton *cmdReadMeDone = nullptr;
};
