/*
 * Wraps the built-in player for the play actions. history() builds the play history of the data
 * folder on first use and shows a warning box if reading it left a message. play() builds the
 * player window from a loaded engine at the first play and reuses it after that. showHistory()
 * opens a history window over that same history, so both windows hold a pointer to the one
 * PlayHistory.
 */
#include "builtinplay.h"

#include "app/desktop/msgbox.h"
#include "app/player/historywindow.h"
#include "app/player/mediaengine.h"
#include "app/player/mediaengineloader.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The engine is loaded once per run, so why it cannot be is said once too.
bool g_unavailableTold = false;

} // namespace

BuiltInPlay::BuiltInPlay(QString dataFolder, QWidget *owner)
    : QObject(owner), m_dataFolder(std::move(dataFolder)), m_owner(owner)
{
    setObjectName(u"builtInPlay"_s);
}

// Both windows are deleted in the body, so they are gone before m_history, a member, is destroyed
// after it.
BuiltInPlay::~BuiltInPlay()
{
    // The window goes first: it writes the history on its way out.
    delete m_historyWindow;
    delete m_window;
}

void BuiltInPlay::showHistory()
{
    if (!m_historyWindow) {
        m_historyWindow = new HistoryWindow(&history(), m_owner);
        connect(m_historyWindow, &HistoryWindow::resumeRequested, this, &BuiltInPlay::resumeRequested);
    }
    m_historyWindow->refresh();
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

PlayHistory &BuiltInPlay::history()
{
    if (!m_history) {
        m_history = std::make_unique<PlayHistory>(m_dataFolder);
        const QString message = m_history->takeMessage();
        if (!message.isEmpty())
            MsgBox::show(m_owner, message, u"系统提示"_s, MsgBox::Icon::Warning);
    }
    return *m_history;
}

bool BuiltInPlay::play(const PlaySession &session)
{
    if (m_unavailable)
        return false;
    if (!m_window) {
        const Expected<MediaEngine *> engine = mediaengineloader::create(nullptr);
        if (!engine) {
            m_unavailable = true;
            // exchange returns the old value, so the box shows only at the first failure of the
            // whole run; later instances just return false.
            if (std::exchange(g_unavailableTold, true))
                return false;
            MsgBox::show(m_owner, u"无法加载播放组件：%1\r\n现在改用外部播放器播放。"_s.arg(engine.error().reason),
                         u"系统提示"_s, MsgBox::Icon::Warning);
            return false;
        }
        m_window = new PlayerWindow(engine.value(), &history(), m_owner);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->play(session);
    return true;
}
