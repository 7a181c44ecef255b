#pragma once

#include <QObject>

class QNetworkAccessManager;

namespace net {

// Owns the process's one access manager (made by net::makeManager) on the
// thread that makes it, the window's thread. Start-up makes it before the
// first window; every fetch of the program goes through its manager.
class Network : public QObject
{
    Q_OBJECT

public:
    // The first Network made is the process's own until it goes.
    explicit Network(QObject *parent = nullptr);
    ~Network() override;

    QNetworkAccessManager *manager() const { return m_manager; }

    // The Network made at start; one owned by the application is made on the
    // first call when none was (tools and tests that start no window).
    static Network *shared();

private:
    QNetworkAccessManager *m_manager;
};

} // namespace net
