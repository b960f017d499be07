#pragma once

#include "dialogs/textdialog.h"

// "Fotrina - Contents": the how-to text, read from "Help.txt" each time the
// dialog opens.
class frmContents : public TextDialog
{
    Q_OBJECT

public:
    explicit frmContents(QWidget *parent = nullptr);

    TextBox *txtHelp = nullptr;
    QPushButton *cmdHelpDone = nullptr;
};
