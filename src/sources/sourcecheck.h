#pragma once

#include "source.h"
#include "sourcestatus.h"

#include <QList>
#include <QObject>

#include <memory>

class RequestObject;

// The check of a list: asks every enabled source for one cheap answer (an
// API source its first list page, a form source a search for a fixed word),
// at most net::kMaxRequestsInFlight at a time and the others in list order
// as places free up, and says how each fared. A new check or cancel() drops the running
// one; the checker may be destroyed at any time.
namespace sources {

class SourceKind;

class SourceCheck : public QObject
{
    Q_OBJECT

public:
    explicit SourceCheck(QObject *parent = nullptr);
    ~SourceCheck() override;

    void start(const QList<Source> &list);
    void cancel();
    bool isRunning() const { return m_pending > 0; }

Q_SIGNALS:
    // Once per enabled source, by its position in the list.
    void checked(int source, const sources::SourceStatus &status);
    // After the last enabled source.
    void finished();

private:
    void ask(QObject *run, int index, const std::shared_ptr<const SourceKind> &kind);

    RequestObject *m_http;
    QObject *m_run = nullptr; // the context of the running check's callbacks
    int m_pending = 0;
};

} // namespace sources
