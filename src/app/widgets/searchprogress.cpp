/*
 * Shows a running search's progress as a label and a bar, counting the distinct sources that have
 * answered against those asked. The per-source statuses feed the label's tooltip, and end() moves
 * them to the shared button's tooltip. begin() or restart() must come first, so that the names and
 * statuses line up by source position; the later calls only update the counts and statuses and
 * then redraw through display().
 */
#include "searchprogress.h"

#include "text/plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::Literals::StringLiterals;

SearchProgress::SearchProgress(int sourceCount, QWidget *parent)
    : QWidget(parent), m_sourceCount(sourceCount), m_text(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(u"searchProgress"_s);
    m_text->setObjectName(u"searchProgressText"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_bar->setObjectName(u"searchProgressBar"_s);
    // Until a restart names the sources asked, the bar runs from zero to the constructor's count.
    m_bar->setRange(0, sourceCount);
    m_bar->setTextVisible(false);
    m_bar->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_bar, 1);
}

void SearchProgress::restart(int rowCount)
{
    // Keeps the names of the previous search, so the same sources are counted again.
    restart(rowCount, m_names);
}

void SearchProgress::restart(int rowCount, const QList<QString> &names)
{
    m_names = names;
    // With an empty list, the earlier source count stays, but the status list is emptied, so
    // statusText() gives no lines.
    if (!names.isEmpty())
        m_sourceCount = int(std::count_if(names.cbegin(), names.cend(), [](const QString &n) { return !n.isNull(); }));
    m_status = QList<sources::SourceStatus>(names.size());
    m_answered.clear();
    m_truncated = false;
    // If no source is asked, the bar still gets a maximum of 1, because a range of 0 to 0 would
    // make QProgressBar show a busy indicator.
    m_bar->setRange(0, qMax(1, m_sourceCount));
    display(rowCount);
}

void SearchProgress::markAnswered(int source, int rowCount)
{
    // Negative sources are not counted. The set counts a source that answers twice only once.
    if (source >= 0)
        m_answered.insert(source);
    display(rowCount);
}

void SearchProgress::setSourceStatus(int source, const sources::SourceStatus &status, bool truncated)
{
    if (source >= 0 && source < m_status.size())
        m_status[source] = status;
    // Once any source reports truncation, the mark stays until the next restart.
    m_truncated = m_truncated || truncated;
    // The row count is unchanged, so the last one shown is reused.
    display(m_rowCount);
}

void SearchProgress::setRowCount(int rowCount)
{
    display(rowCount);
}

void SearchProgress::sharePlaceWith(QWidget *button)
{
    m_button = button;
}

void SearchProgress::begin(int rowCount, const QList<sources::Source> &asked)
{
    QList<QString> names;
    for (const sources::Source &source : asked)
        names.append(source.enabled ? source.name : QString());
    restart(rowCount, names);
    if (m_button)
        m_button->hide();
    show();
}

void SearchProgress::end()
{
    const QString status = statusText();
    if (m_button) {
        // When no source was asked, the tooltip is cleared rather than left from the search
        // before.
        m_button->setToolTip(status.isEmpty() ? QString() : text::shownAsWritten(u"上次搜索：\n"_s + status));
        m_button->show();
    }
    hide();
}

QString SearchProgress::statusText() const
{
    QStringList lines;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (!m_names.at(i).isNull())
            lines.append(m_names.at(i) + u"："_s + m_status.at(i).text());
    }
    return lines.join(u'\n');
}

void SearchProgress::display(int rowCount)
{
    m_rowCount = rowCount;
    const int answered = int(m_answered.size());
    // The value is capped at the maximum, because answers can come from more positions than the
    // sources counted. For example, with five answered and a maximum of 4, the bar shows 4.
    m_bar->setValue(qMin(answered, m_bar->maximum()));
    // For example, 3 answered of 5 with 120 rows reads "引擎 3/5，结果 120 条".
    QString text = u"引擎 %1/%2，结果 %3 条"_s.arg(answered).arg(m_sourceCount).arg(rowCount);
    if (m_truncated)
        text += u"（已截断）"_s;
    m_text->setText(text);
    m_text->setToolTip(text::shownAsWritten(statusText()));
}
