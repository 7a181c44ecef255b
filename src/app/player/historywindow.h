#pragma once

#include "player/playhistory.h"

#include <QWidget>

class QListWidget;

// "播放记录": the last plays, newest first, one line each as
// "title — entry label — mm:ss / mm:ss". A double-click (or Enter) asks to
// resume that one; actionRemoveHistory (Delete) removes the selected line;
// "清空" (clearHistoryButton) empties the history after a Yes/No question.
class HistoryWindow : public QWidget
{
    Q_OBJECT

public:
    // `history` must outlive the window.
    HistoryWindow(PlayHistory *history, QWidget *parent = nullptr);

    // Reads the lines again from the history.
    void refresh();

    static QString lineOf(const PlayRecord &record);

Q_SIGNALS:
    void resumeRequested(const PlayRecord &record);

private:
    void removeSelected();
    void clearAll();
    void report(const Expected<void> &saved);

    PlayHistory *m_history;
    QListWidget *m_list;
};
