#pragma once

#include "sources/source.h"
#include "sources/sourcestatus.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

// The search's progress at the foot of the search page ("searchProgress"):
// sources answered and hits so far ("searchProgressText"), then a bar
// ("searchProgressBar"). The text's tooltip says how each source fared.
class SearchProgress : public QWidget
{
    Q_OBJECT

public:
    // `sourceCount` sources are counted (N of "n/N") until a restart names
    // those asked.
    SearchProgress(int sourceCount, QWidget *parent);

    // A new search: no source has answered yet, and the list holds
    // `rowCount` rows. `names` are the sources asked, by position in the
    // list (empty names for those not asked); their count is N of "n/N".
    void restart(int rowCount);
    void restart(int rowCount, const QList<QString> &names);
    // Source `source` has answered (counted once however often it does).
    void markAnswered(int source, int rowCount);
    // How source `source` fared; `truncated` when rows of it were left out.
    void setSourceStatus(int source, const sources::SourceStatus &status, bool truncated);
    // The list now holds `rowCount` rows.
    void setRowCount(int rowCount);

    // One line per source asked: "name：status", in list order.
    QString statusText() const;

    // `button` (the sources button) shares the progress's place: begin()
    // shows the progress in its stead, end() shows it again with a tooltip
    // that tells how each source of the last search fared.
    void sharePlaceWith(QWidget *button);
    // begin() restarts with the sources of the search, in list order (the
    // disabled ones are not asked).
    void begin(int rowCount, const QList<sources::Source> &asked);
    void end();

private:
    void display(int rowCount);

    int m_sourceCount;
    QSet<int> m_answered;
    QList<QString> m_names;
    QList<sources::SourceStatus> m_status;
    bool m_truncated = false;
    int m_rowCount = 0;
    QLabel *m_text;
    QProgressBar *m_bar;
    QWidget *m_button = nullptr;
};
