#pragma once

#include <QChar>
#include <QString>
#include <QTextDocument>

// What a user sees of `text` in a tooltip, or in a label of `format`: Qt
// reads it as rich text when it looks like markup, and a picture in it then
// shows as an object (U+FFFC), never as the text written.
inline QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    QString shown = document.toPlainText();
    shown.replace(QChar::LineSeparator, u'\n');
    return shown;
}
