#pragma once

#include "detail/pageread.h"
#include "detail/playlines.h"
#include "sources/resultrow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class LineProbe;
class QComboBox;
namespace net {
class Network;
}
class QPushButton;

// The lines of the detail page: lineBox names every play source of every hit
// of the opened row ("源名 · 播放源②"), probeButton ("测速") measures them.
//
// The row's first hit is opened by the window as before; the pages of its
// other hits are read here, at most UpdateCheck-many at once, and add their
// lines as they come. Choosing a line of another hit asks the window to open
// that hit in place; choosing one of the shown hit shows its play source.
// When a probe ends, the best line is chosen the same way.
class LineFlows : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPagesAtOnce = 6;

    struct Hit
    {
        ResultRow row;
        QString siteName;
        PageRead::BodyParser parse;
    };

    // `network` null: the process's own.
    LineFlows(QComboBox *lineBox, QPushButton *probeButton, net::Network *network, QObject *parent);
    ~LineFlows() override;

    // A row was opened: its hits, the first of them shown. Drops whatever
    // the last row still had coming.
    void setHits(const QList<Hit> &hits);
    // The page of the shown hit arrived.
    void setShownPage(const QString &link, const DetailPage &page);
    // The window opened hit `hit` of the row in place.
    void setShownHit(qsizetype hit);
    qsizetype shownHit() const { return m_shown; }

    const QList<PlayLine> &lines() const { return m_lines; }
    bool isProbing() const;

    void probe();

Q_SIGNALS:
    // Open hit `hit` of the row in place of the shown one.
    void openHit(qsizetype hit, const ResultRow &row);
    // Show play source `playSource` (0 or 1) of the shown hit.
    void showPlaySource(int playSource);

private:
    void readNext();
    void addLines(qsizetype hit, const DetailPage &page);
    void refill();
    void choose(qsizetype line);
    void onChosen(int index);
    void onProbed(qsizetype probeLine, const LineFigures &figures);
    void onProbeFinished();

    QComboBox *m_lineBox;
    QPushButton *m_probeButton;
    net::Network *m_network;
    LineProbe *m_probe;
    QList<Hit> m_hits;
    QList<bool> m_read; // per hit: its lines are in
    QList<PlayLine> m_lines;
    QList<qsizetype> m_probed; // the lines of the running probe, by probe line
    QList<PageRead *> m_reads;
    qsizetype m_nextRead = 0;
    qsizetype m_shown = 0;
    int m_chosenSource = -1; // the play source of the line chosen last
};
