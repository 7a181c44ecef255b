/*
 * Intercepts Enter and Return on an item view with an event filter owned by the view; the action
 * runs and the key is consumed, so neither the view nor the window sees it.
 */
#include "enterkey.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace enterkey {

namespace {

class EnterFilter final : public QObject
{
public:
    // The view is the parent, so the filter is deleted with it.
    EnterFilter(QAbstractItemView *view, std::function<void()> action) : QObject(view), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked off so keypad Enter counts as unmodified; with any other
        // modifier, such as Shift+Return, the key passes on.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void actOnEnter(QAbstractItemView *view, std::function<void()> action)
{
    view->installEventFilter(new EnterFilter(view, std::move(action)));
}

} // namespace enterkey
