#pragma once

// What a tooltip shows of its text, as Qt decides it: rich text when the
// text looks like some (Qt::mightBeRichText), laid out in a document; the
// text as it is otherwise. The document opens nothing: it only notes the
// resources (pictures) it is asked for.

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace shownrichtext {

struct Shown
{
    QString text; // as the reader sees it, each line break a '\n'
    QStringList resources; // every picture or style sheet it asked to load
    bool images = false; // a picture in the text
    bool styled = false; // some of it bold, coloured or of another size
};

class NotingDocument : public QTextDocument
{
public:
    QStringList asked;

protected:
    QVariant loadResource(int, const QUrl &name) override
    {
        asked.append(name.toString());
        return {};
    }
};

inline Shown shownTip(const QString &tip)
{
    Shown shown;
    if (!Qt::mightBeRichText(tip)) {
        shown.text = tip;
        return shown;
    }
    NotingDocument document;
    document.setHtml(tip);
    (void)document.size(); // laid out, as a tooltip is: pictures are asked for here
    shown.text = document.toPlainText();
    shown.resources = document.asked;
    const QTextCharFormat plain;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                shown.images = true;
            if (format.fontWeight() > QFont::Normal
                || format.hasProperty(QTextFormat::ForegroundBrush)
                || format.hasProperty(QTextFormat::FontPointSize)
                || format.hasProperty(QTextFormat::FontSizeAdjustment) || format.fontItalic()
                || format.fontUnderline())
                shown.styled = true;
        }
    }
    return shown;
}

} // namespace shownrichtext
