/*
 * Shows the play history as a separate window. The list has one line per record, and it offers
 * remove (context menu or Delete), clear all, and resume on activation. Every change goes through
 * the PlayHistory object, then refresh rebuilds the lines from its entries, so list row i always
 * stands for entries[i]. A failed save is reported in a warning box, but the list is still
 * rebuilt.
 */
#include "historywindow.h"

#include "app/desktop/msgbox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

HistoryWindow::HistoryWindow(PlayHistory *history, QWidget *parent)
    : QWidget(parent, Qt::Window), m_history(history), m_list(new QListWidget(this))
{
    setObjectName(u"historyWindow"_s);
    setWindowTitle(u"播放记录"_s);
    m_list->setObjectName(u"historyList"_s);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *remove = new QAction(u"删除"_s, m_list);
    remove->setObjectName(u"actionRemoveHistory"_s);
    remove->setShortcut(QKeySequence::Delete);
    // Delete removes an entry only while the list has focus, not from anywhere in the window.
    remove->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(remove);
    auto *clear = new QPushButton(u"清空"_s, this);
    clear->setObjectName(u"clearHistoryButton"_s);
    // Pressing Enter in the list then does not trigger the clear button.
    clear->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(remove, &QAction::triggered, this, &HistoryWindow::removeSelected);
    connect(clear, &QPushButton::clicked, this, &HistoryWindow::clearAll);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        // The row is checked against the history itself, in case the entries changed since the
        // list was built.
        if (row >= 0 && row < m_history->entries().size())
            Q_EMIT resumeRequested(m_history->entries().at(row));
    });
    refresh();
}

QString HistoryWindow::lineOf(const PlayRecord &record)
{
    return record.title + u" — "_s + record.label + u" — "_s + playhistory::clockText(record.position) + u" / "_s
           + playhistory::clockText(record.duration);
}

void HistoryWindow::refresh()
{
    // The old row is kept so that the selection stays in place across the rebuild.
    const int current = m_list->currentRow();
    m_list->clear();
    for (const PlayRecord &record : m_history->entries())
        m_list->addItem(lineOf(record));
    if (m_list->count() > 0)
        m_list->setCurrentRow(qBound(0, current, m_list->count() - 1));
}

void HistoryWindow::report(const Expected<void> &saved)
{
    if (!saved)
        MsgBox::show(this, saved.error().reason, u"系统提示"_s, MsgBox::Icon::Warning);
}

void HistoryWindow::removeSelected()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // The list is rebuilt even when removing fails, so it shows whatever the history now holds.
    report(m_history->remove(row));
    refresh();
}

void HistoryWindow::clearAll()
{
    // With no entries, no confirmation is asked.
    if (m_history->entries().isEmpty())
        return;
    if (MsgBox::show(this, u"清空全部播放记录？"_s, u"提示"_s, MsgBox::Icon::Question, MsgBox::Buttons::YesNo)
        != MsgBox::Answer::Yes)
        return;
    report(m_history->clear());
    refresh();
}
