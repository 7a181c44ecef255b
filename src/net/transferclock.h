#pragma once

#include "netpolicy.h"

#include <QObject>
#include <QTimer>

// Times one download against its limits: `silent` when no byte came for the
// silence limit, `overdue` when the whole download took longer than the total
// limit. Each fires at most once per start(); stop() ends both.
class TransferClock : public QObject
{
    Q_OBJECT

public:
    explicit TransferClock(QObject *parent = nullptr);

    void start(const net::Limits &limits);
    // Bytes arrived: the silence is counted again from now.
    void bytesArrived();
    void stop();

Q_SIGNALS:
    void silent();
    void overdue();

private:
    QTimer m_silence;
    QTimer m_total;
};
