#pragma once

#include "net/notice.h"

#include <QObject>

class AutoSizeLabel;
class NoticeCheck;
class QLineEdit;
class QWidget;

// The version notice of the main window: the check of the notice server
// once the window has been painted, the message box that tells its outcome,
// the update address in the hint label (Label5) and its copying on a
// double-click.
class NoticeFlows : public QObject
{
    Q_OBJECT

public:
    // `window` is watched for its first paint and owns this; `hintLabel`
    // shows the update address and `copyBox` what was copied.
    NoticeFlows(QWidget *window, AutoSizeLabel *hintLabel, QLineEdit *copyBox);
    ~NoticeFlows() override;

    // Starts the check once the window has been painted, or after
    // `latestMs` should no paint come.
    void startAfterFirstPaint(int latestMs);
    // Starts the check now.
    void start();

    // What the server announced; empty until then.
    const Notice &notice() const { return m_notice; }

    // Copies the announced update address, once it is shown.
    void copyUpdateAddress();

Q_SIGNALS:
    // The check has ended, whatever its outcome.
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startPending();
    void apply(const Notice &found);

    QWidget *m_window;
    AutoSizeLabel *m_hintLabel;
    QLineEdit *m_copyBox;
    NoticeCheck *m_check;
    Notice m_notice;
    bool m_pending = false; // waiting for the window's first paint
};
