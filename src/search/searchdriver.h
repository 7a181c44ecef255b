#pragma once

#include "resultrow.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class RequestObject;

// The global search: posts the keyword to the search forms of all four
// engines at once and hands back each engine's rows as soon as its page is
// cut. Rows of one engine come in page order and are never sorted or merged.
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

    // Starts a search for the keyword as typed; an empty keyword is posted too.
    void GlobalSearch(const QString &keyword);
    // Drops the running search, if any; it emits nothing further.
    void cancel();
    bool isRunning() const;

    // Cuts a decoded answer into rows. Left empty, parseResultPage does it;
    // tests put a failing parser here. A parser that throws gives no rows.
    using PageParser = std::function<QList<ResultRow>(int engine, const QString &page)>;
    void setPageParser(PageParser parser);

    // Answers of at least this many bytes are decoded and cut off the
    // window's thread.
    static constexpr qsizetype kBackgroundParseBytes = 64 * 1024;

Q_SIGNALS:
    // Once per engine, in the order the engines answer. A failed or timed-out
    // engine gives no rows.
    void engineRows(int engine, const QList<ResultRow> &rows);
    // Right after engineRows for the same engine.
    void engineAnswered(int engine, int rowCount);
    // After all four engines have answered, failed or timed out.
    void searchFinished();

private:
    class Run;
    void onAnswer(Run *run, int engine, const QByteArray &body);
    void deliver(Run *run, int engine, const QList<ResultRow> &rows);

    RequestObject *m_http; // shared by every search
    PageParser m_parser;
    Run *m_run = nullptr;
};
