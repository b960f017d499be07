#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TextBox;

// "Fotrina - ReadMe": the read-me text, read from "ReadMe.txt" each time the
// dialog opens.
class frmReadMe : public QDialog
{
    Q_OBJECT

public:
    explicit frmReadMe(QWidget *parent = nullptr);

    QLabel *lblReadMe = nullptr;
    TextBox *txtReadMe = nullptr;
    QPushButton *cmdReadMeDone = nullptr;

private Q_SLOTS:
    void Form_Load();
    void cmdReadMeDone_Click();
};
