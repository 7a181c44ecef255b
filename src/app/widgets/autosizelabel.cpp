#include "autosizelabel.h"

#include <QEvent>
#include <QMouseEvent>

AutoSizeLabel::AutoSizeLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // A new text asks the container for a new layout (the container has no
    // layout of its own), and a container that comes into view may hold
    // texts set while it was hidden: both are the moments to fit the text.
    if (parent)
        parent->installEventFilter(this);
}

void AutoSizeLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

bool AutoSizeLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
        if (size() != sizeHint())
            adjustSize();
    }
    return QLabel::eventFilter(watched, event);
}
