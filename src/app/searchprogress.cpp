/*
 * Shows how many engines have answered and how many rows the list holds, as a label and a bar
 * ranging from 0 to engineCount. Answers are kept as one bit per engine, so an engine answering
 * twice counts once; every public call redraws both through display().
 */
#include "searchprogress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <bit>

using namespace Qt::Literals::StringLiterals;

SearchProgress::SearchProgress(int engineCount, QWidget *parent)
    : QWidget(parent), m_engineCount(engineCount), m_text(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(u"searchProgress"_s);
    m_text->setObjectName(u"searchProgressText"_s);
    m_bar->setObjectName(u"searchProgressBar"_s);
    m_bar->setRange(0, engineCount);
    m_bar->setTextVisible(false);
    m_bar->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_bar, 1);
}

void SearchProgress::restart(int rowCount)
{
    m_answered = 0;
    display(rowCount);
}

void SearchProgress::markAnswered(int engine, int rowCount)
{
    // Engine numbers outside 0..engineCount-1, or 32 and above (beyond the bits of m_answered),
    // are not counted, but the row count still refreshes.
    if (engine >= 0 && engine < m_engineCount && engine < 32)
        m_answered |= 1u << engine;
    display(rowCount);
}

void SearchProgress::setRowCount(int rowCount)
{
    display(rowCount);
}

void SearchProgress::display(int rowCount)
{
    // Counts the set bits: engines 0 and 3 answered gives mask 0b1001, so 2.
    const int answered = std::popcount(m_answered);
    m_bar->setValue(answered);
    m_text->setText(u"引擎 %1/%2，结果 %3 条"_s.arg(answered).arg(m_engineCount).arg(rowCount));
}
