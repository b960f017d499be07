#pragma once

#include <QDialog>

class QPushButton;
class TextBox;

// "Fotrina - Contents": the how-to text, read from "Help.txt" each time the
// dialog opens.
class frmContents : public QDialog
{
    Q_OBJECT

public:
    explicit frmContents(QWidget *parent = nullptr);

    TextBox *txtHelp = nullptr;
    QPushButton *cmdHelpDone = nullptr;

private Q_SLOTS:
    void Form_Load();
    void cmdHelpDone_Click();
};
