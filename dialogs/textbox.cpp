/*
 * The constructor sets the look and scrolling, setColours recolours the box, and keyPressEvent
 * passes Enter on to the dialog's default button.
 */
#include "dialogs/textbox.h"

#include "app/fonts.h"

#include <QKeyEvent>
#include <QPalette>

TextBox::TextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFont(fonts::sansSerif(8.25, true));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves the focus out of the box, for example to Done, instead of typing a tab.
    setTabChangesFocus(true);
}

void TextBox::setColours(const QColor &background, const QColor &text)
{
    QPalette colours = palette();
    // All three colour groups, so the colours stay the same when the dialog loses focus or the box
    // is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, background);
        colours.setColor(group, QPalette::Text, text);
    }
    setPalette(colours);
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers().testFlag(Qt::ControlModifier)) {
        // Inserted through the cursor, so the new line goes where the cursor is and replaces any
        // selection.
        textCursor().insertBlock();
        return;
    }
    if (enter) {
        // Left to the dialog, which presses its default button.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
