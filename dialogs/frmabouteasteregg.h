#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
struct ViewerState;

// The hidden dedication behind "About Fotrina", opened after three clicks on
// the bare main window. Closing it starts the count again.
class frmAboutEasterEgg : public QDialog
{
    Q_OBJECT

public:
    explicit frmAboutEasterEgg(ViewerState &state, QWidget *parent = nullptr);

    QGroupBox *fraEasterEgg = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lblEasterEgg1 = nullptr;
    QLabel *lblEasterEgg2 = nullptr;
    QLabel *lblEasterEgg3 = nullptr;
    QPushButton *cmdCloseEasterEgg = nullptr;

public Q_SLOTS:
    // Escape, or a close asked for by the desktop: the dialog has no close box,
    // and nobody must be stuck in it, so these close it as Close does.
    void reject() override;

private Q_SLOTS:
    void cmdCloseEasterEgg_Click();

private:
    ViewerState &m_state;
};
