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

    void setProgress(int enginesAnswered, int rowCount);

private:
    int m_engineCount;
    QLabel *m_text;
    QProgressBar *m_bar;
};
