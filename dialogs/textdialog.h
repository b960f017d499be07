#pragma once

#include <QColor>
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

class QPushButton;
class TextBox;

// A Help dialog that shows one text file in a read-only looking text box
// with a Done button: the file is read each time the dialog opens, and
// Enter presses Done.
class TextDialog : public QDialog
{
    Q_OBJECT

public:
    // How one such dialog looks; places and sizes in twips.
    struct Design
    {
        QString caption;
        QSize client;
        QString fileName;
        QRect textBox;
        QColor background, text;
        QString textName; // the text box's accessible name
        QRect done;
    };

    TextDialog(const Design &design, QWidget *parent);

protected:
    TextBox *textBox() const { return m_text; }
    QPushButton *doneButton() const { return m_done; }

private Q_SLOTS:
    void Form_Load();
    void cmdDone_Click();

private:
    QString m_fileName;
    TextBox *m_text = nullptr;
    QPushButton *m_done = nullptr;
};
