#pragma once

#include "sources/api/apianswer.h"
#include "sources/resultrow.h"
#include "sources/source.h"
#include "sources/sourcestatus.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class RequestObject;
class SourceBook;

namespace sources {
class SourceKind;
}

// The global search: asks every enabled source of the list, at most
// net::kMaxRequestsInFlight requests at a time (the others wait their turn
// in list order, their time limits counting from when they are sent), and
// hands back each source's rows as soon as its answer is cut. Form sources get the
// keyword posted to their search form; API sources get search pages by GET,
// following the page count of the first answer up to sources::kMaxApiPages
// pages, whose rows join into one block. Rows of one source come in answer
// order and are never sorted or merged. A source is named by its position in
// the list; with the default list that is the engine's index.
//
// A new search supersedes the running one: its requests are cancelled and
// nothing of it is emitted any more. The driver may be destroyed at any
// time, also from a slot connected to its own signals.
class SearchDriver : public QObject
{
    Q_OBJECT

public:
    explicit SearchDriver(QObject *parent = nullptr);
    ~SearchDriver() override;

    // The book whose list the next searches ask (the default list while
    // there is none). The caller keeps it.
    void setSourceBook(const SourceBook *book);
    const QList<sources::Source> &sources() const;
    // How many sources a search asks.
    int enabledCount() const;

    // Starts a search for the keyword as typed; an empty keyword is posted too.
    void GlobalSearch(const QString &keyword);
    // Drops the running search, if any; it emits nothing further.
    void cancel();
    bool isRunning() const;

    // Cuts one answer of a source into rows. It is the source kind's own
    // parser (SourceKind::parseSearch) unless another is set: tests set one
    // that waits or fails. It may run on any thread, and on after the driver
    // is gone. A parser that throws gives no rows. An empty one brings back
    // the kind's own.
    using AnswerParser = std::function<sources::SearchAnswer(const sources::SourceKind &kind, const QByteArray &body)>;
    void setAnswerParser(AnswerParser parser);

    // Answers of at least this many bytes are decoded and cut off the
    // window's thread.
    static constexpr qsizetype kBackgroundParseBytes = 64 * 1024;

Q_SIGNALS:
    // Once per enabled source (its position in the list), in the order the
    // sources answer, with all its pages. A failed or timed-out source gives
    // no rows.
    void sourceRows(int source, const QList<ResultRow> &rows);
    // Right after sourceRows for the same source.
    void sourceAnswered(int source, int rowCount);
    // Right after sourceAnswered: how the source fared (its time counted
    // from when its first request was sent), and whether rows of it were
    // left out for the cap of one answer.
    void sourceFinished(int source, const sources::SourceStatus &status, bool truncated);
    // After every enabled source has answered, failed or timed out.
    void searchFinished();

private:
    class Run;
    struct Outcome;
    void ask(Run *run, int source, int page);
    void onAnswer(Run *run, int source, int page, const QByteArray &body, sources::SourceState state);
    void onParsed(Run *run, int source, int page, const Outcome &outcome);
    void deliver(Run *run, int source);

    RequestObject *m_http; // shared by every search
    AnswerParser m_parser;
    QPointer<const SourceBook> m_book;
    Run *m_run = nullptr;
};
