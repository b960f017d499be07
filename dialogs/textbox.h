#pragma once

#include <QPlainTextEdit>

// The dialogs' multi-line text box: vertical scroll bar, bold 8.25-point
// sans-serif. Enter presses the dialog's default button, as in the dialogs'
// first design; Ctrl+Enter starts a new line. What is typed is never saved.
class TextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent);

    // Background and text colours.
    void setColours(const QColor &background, const QColor &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
