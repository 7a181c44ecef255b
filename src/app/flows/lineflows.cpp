/*
 * Keeps the line box in step with the opened row's hits. setHits resets all state and starts page
 * reads for the hits after the first. Each finished read adds its hit's lines in hit order and
 * starts the next read, and refill rebuilds the box from m_lines after every change. Choices in
 * the box and the end of a probe both go through choose(), which either asks for another hit or
 * shows a play source of the shown one.
 */
#include "lineflows.h"

#include "detail/lineprobe.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

LineFlows::LineFlows(QComboBox *lineBox, QPushButton *probeButton, net::Network *network, QObject *parent)
    : QObject(parent), m_lineBox(lineBox), m_probeButton(probeButton), m_network(network),
      m_probe(new LineProbe(network, this))
{
    connect(m_lineBox, &QComboBox::activated, this, &LineFlows::onChosen);
    connect(m_probeButton, &QPushButton::clicked, this, &LineFlows::probe);
    connect(m_probe, &LineProbe::lineProbed, this, &LineFlows::onProbed);
    connect(m_probe, &LineProbe::finished, this, &LineFlows::onProbeFinished);
    refill();
}

LineFlows::~LineFlows()
{
    for (PageRead *read : std::as_const(m_reads))
        delete read;
}

void LineFlows::setHits(const QList<Hit> &hits)
{
    // The running probe and its line map go first, since the line positions they refer to are
    // about to be dropped.
    m_probe->cancel();
    m_probed.clear();
    for (PageRead *read : std::as_const(m_reads))
        delete read;
    m_reads.clear();
    m_hits = hits;
    m_read = QList<bool>(hits.size(), false);
    m_lines.clear();
    m_shown = 0;
    m_chosenSource = -1;
    m_nextRead = 1; // the first hit's page comes from the window's opening
    // Up to kPagesAtOnce reads start here, and each finished read starts the next, so at most that
    // many run. With 10 hits, hits 1 to 6 start now and hit 7 starts when the first of them ends.
    while (m_reads.size() < kPagesAtOnce && m_nextRead < m_hits.size())
        readNext();
    refill();
}

void LineFlows::setShownHit(qsizetype hit)
{
    if (hit >= 0 && hit < m_hits.size())
        m_shown = hit;
    refill();
}

void LineFlows::setShownPage(const QString &link, const DetailPage &page)
{
    // Lines are added only when the page is the shown hit's and no read has added them yet;
    // otherwise the box is just rebuilt.
    if (m_shown < m_hits.size() && m_hits.at(m_shown).row.link == link && !m_read.at(m_shown))
        addLines(m_shown, page);
    else
        refill();
}

void LineFlows::readNext()
{
    const qsizetype hit = m_nextRead++;
    auto *read = new PageRead(
        m_network, m_hits.at(hit).row.link, m_hits.at(hit).parse,
        [this, hit](PageRead *done, const Expected<DetailPage> &page) {
            m_reads.removeOne(done);
            done->deleteLater();
            if (page && !m_read.at(hit))
                addLines(hit, page.value());
            if (m_nextRead < m_hits.size())
                readNext();
        },
        this);
    m_reads.append(read);
    read->start();
}

void LineFlows::addLines(qsizetype hit, const DetailPage &page)
{
    m_read[hit] = true;
    const QList<PlayLine> found = lines::linesOfPage(hit, m_hits.at(hit).siteName, page);
    // Lines stand in the order of their hits.
    const auto at =
        std::find_if(m_lines.begin(), m_lines.end(), [hit](const PlayLine &line) { return line.hit > hit; });
    const qsizetype place = at - m_lines.begin();
    for (qsizetype i = 0; i < found.size(); ++i)
        m_lines.insert(place + i, found.at(i));
    // A probe running keeps its own line numbers.
    for (qsizetype &line : m_probed) {
        if (line >= place)
            line += found.size();
    }
    refill();
}

void LineFlows::refill()
{
    const QSignalBlocker quiet(m_lineBox);
    m_lineBox->clear();
    // The line chosen last while it is the shown hit's, else the shown hit's
    // first.
    qsizetype current = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const PlayLine &line = m_lines.at(i);
        m_lineBox->addItem(lines::lineText(line));
        if (line.hit != m_shown)
            continue;
        // The shown hit's first line is taken unless a later one has the play source chosen last;
        // a shown hit without lines leaves -1, so nothing is selected.
        if (current < 0 || (line.playSource == m_chosenSource && m_lines.at(current).playSource != m_chosenSource))
            current = i;
    }
    m_lineBox->setCurrentIndex(int(current));
    // The open list shows every line whole, figures included.
    m_lineBox->view()->setMinimumWidth(m_lineBox->view()->sizeHintForColumn(0) + 2 * m_lineBox->view()->frameWidth());
    m_lineBox->setEnabled(!m_lines.isEmpty());
    m_probeButton->setEnabled(!m_lines.isEmpty() && !m_probe->isRunning());
}

void LineFlows::onChosen(int index)
{
    if (index >= 0 && index < m_lines.size())
        choose(index);
}

void LineFlows::choose(qsizetype index)
{
    const PlayLine line = m_lines.at(index);
    m_chosenSource = line.playSource;
    // refill picks its own line for the new hit, so the index is set again after it, before the
    // window is asked to open that hit.
    if (line.hit != m_shown) {
        m_shown = line.hit;
        refill();
        m_lineBox->setCurrentIndex(int(index));
        Q_EMIT openHit(line.hit, m_hits.at(line.hit).row);
        return;
    }
    m_lineBox->setCurrentIndex(int(index));
    Q_EMIT showPlaySource(line.playSource);
}

bool LineFlows::isProbing() const
{
    return m_probe->isRunning();
}

void LineFlows::probe()
{
    if (m_lines.isEmpty())
        return;
    QStringList addresses;
    m_probed.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        m_lines[i].figures = LineFigures();
        addresses.append(m_lines.at(i).probeAddress);
        m_probed.append(i);
    }
    m_probe->start(addresses);
    refill();
}

void LineFlows::onProbed(qsizetype probeLine, const LineFigures &figures)
{
    if (probeLine < 0 || probeLine >= m_probed.size())
        return;
    // Only this item's text changes, so the selection stays; the list is widened because figures
    // lengthen the text.
    const qsizetype line = m_probed.at(probeLine);
    m_lines[line].figures = figures;
    m_lineBox->setItemText(int(line), lines::lineText(m_lines.at(line)));
    m_lineBox->view()->setMinimumWidth(m_lineBox->view()->sizeHintForColumn(0) + 2 * m_lineBox->view()->frameWidth());
}

void LineFlows::onProbeFinished()
{
    m_probed.clear();
    refill();
    QList<LineFigures> figures;
    for (const PlayLine &line : std::as_const(m_lines))
        figures.append(line.figures);
    const qsizetype best = lines::bestLine(figures);
    // A negative result means there is no line to choose; choosing may open another hit of the
    // row.
    if (best >= 0)
        choose(best);
}
