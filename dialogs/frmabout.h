#pragma once

#include <QDialog>

class OvalShape;
class QGroupBox;
class QLabel;
class QPushButton;
class TextBox;

// "About": the title, the version, the freeware note and the disclaimer (read
// from "Freeware.txt" and "Disclaimer.txt" each time it opens) and a contact.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

    QGroupBox *fraAbout = nullptr;
    OvalShape *shpAboutOval = nullptr;
    QLabel *lblAboutTitle = nullptr;
    QGroupBox *fraAboutVersion = nullptr;
    QLabel *lblAboutVersion = nullptr;
    QGroupBox *fraAboutFreeware = nullptr;
    QLabel *lblAboutFreeware = nullptr;
    TextBox *txtAboutFreeware = nullptr;
    QGroupBox *fraAboutDisclaimer = nullptr;
    QLabel *lblAboutDisclaimer = nullptr;
    TextBox *txtAboutDisclaimer = nullptr;
    QGroupBox *fraAboutContact = nullptr;
    QLabel *lblAboutContact = nullptr;
    QLabel *imgAbout = nullptr;
    QPushButton *cmdAboutOk = nullptr;

private Q_SLOTS:
    void Form_Load();
    void cmdAboutOk_Click();

private:
    void buildTitle();
    TextBox *noteBox(QGroupBox *frame, const QString &accessibleName);
};
