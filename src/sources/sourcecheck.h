#pragma once

#include "source.h"
#include "sourcestatus.h"

#include <QList>
#include <QObject>

class RequestObject;

// The check of a list: asks every enabled source at once for one cheap answer
// (an API source its first list page, a form source a search for a fixed
// word) and says how each fared. A new check or cancel() drops the running
// one; the checker may be destroyed at any time.
namespace sources {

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
    RequestObject *m_http;
    QObject *m_run = nullptr; // the context of the running check's callbacks
    int m_pending = 0;
};

} // namespace sources
