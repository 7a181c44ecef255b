/*
 * Runs the notice server check and tells its outcome. The check starts at the window's first paint
 * or when a timer fires, whichever comes first. apply() shows the box and, for a different
 * version, puts the update caption in the hint label. A double-click on that label copies the
 * address only while that caption is still the label's text.
 */
#include "noticeflows.h"

#include "app/desktop/msgbox.h"
#include "app/widgets/autosizelabel.h"
#include "copyflows.h"

#include "library/copying.h"
#include "net/noticecheck.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <utility>

using namespace Qt::Literals::StringLiterals;

NoticeFlows::NoticeFlows(QWidget *window, AutoSizeLabel *hintLabel, QLineEdit *copyBox)
    : QObject(window), m_window(window), m_hintLabel(hintLabel), m_copyBox(copyBox), m_check(new NoticeCheck(this))
{
    connect(m_check, &NoticeCheck::finished, this, &NoticeFlows::apply);
    connect(m_hintLabel, &AutoSizeLabel::doubleClicked, this, &NoticeFlows::copyUpdateAddress);
    // Every paint of the window passes this filter and queues startPending, which starts the check
    // only while m_pending holds.
    window->installEventFilter(this);
}

NoticeFlows::~NoticeFlows()
{
    m_check->cancel();
}

void NoticeFlows::startAfterFirstPaint(int latestMs)
{
    m_pending = true;
    QTimer::singleShot(latestMs, this, &NoticeFlows::startPending);
}

void NoticeFlows::start()
{
    m_check->start();
}

bool NoticeFlows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint && m_pending) {
        // From the next turn of the event loop: the paint ends first.
        QMetaObject::invokeMethod(this, &NoticeFlows::startPending, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void NoticeFlows::startPending()
{
    // exchange clears m_pending, so whichever of the paint and the timer comes second does
    // nothing.
    if (std::exchange(m_pending, false))
        start();
}

void NoticeFlows::copyUpdateAddress()
{
    // Only once an update has been announced and its address shown.
    if (!m_notice.version.isEmpty() && m_notice.version != notice::kOwnVersion
        && m_hintLabel->text() == copying::updateCaption(m_notice.url))
        copyflows::toClipboard(m_copyBox, m_notice.url);
}

void NoticeFlows::apply(const Notice &found)
{
    // An empty version means nothing was announced: no box, just finished.
    if (found.version.isEmpty()) {
        Q_EMIT finished();
        return;
    }
    m_notice = found;
    // The window, and this with it, may be gone once a box closes.
    const QPointer<NoticeFlows> alive(this);
    if (found.version != notice::kOwnVersion) {
        MsgBox::show(m_window,
                     u"发现新的版本可以更新，"_s + found.text + u"\r\n下方将会出现更新按钮，点击后获取更新地址"_s,
                     u"系统提示"_s, MsgBox::Icon::Question, MsgBox::Buttons::Ok);
        if (!alive)
            return;
        // Once the caption is in the label, copyUpdateAddress finds it and double-clicks copy the
        // address.
        m_hintLabel->setText(copying::updateCaption(found.url));
    } else {
        // The same version as this program gets a fixed confirmation instead of an update notice.
        MsgBox::show(m_window, u"全局搜索引擎配置载入成功，"_s + u"当前可用引擎数【4】"_s);
        if (!alive)
            return;
    }
    Q_EMIT finished();
}
