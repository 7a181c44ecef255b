#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The search's progress at the foot of the search page ("searchProgress"):
// engines answered and hits so far ("searchProgressText"), then a bar
// ("searchProgressBar").
class SearchProgress : public QWidget
{
    Q_OBJECT

public:
    SearchProgress(int engineCount, QWidget *parent);

    // A new search: no engine has answered yet, and the list holds `rowCount` rows.
    void restart(int rowCount);
    // Engine `engine` has answered (counted once however often it does).
    void markAnswered(int engine, int rowCount);
    // The list now holds `rowCount` rows.
    void setRowCount(int rowCount);

private:
    void display(int rowCount);

    int m_engineCount;
    unsigned m_answered = 0; // one bit per engine
    QLabel *m_text;
    QProgressBar *m_bar;
};
