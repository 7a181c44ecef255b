/*
 * Player window: builds the controls around a PlayerView, takes a PlaySession (title, entry lines,
 * starting row and position) and plays its entries one after another while recording progress into
 * PlayHistory. play() fills the list and skip boxes, then playRow() picks the start position,
 * refuses non-web addresses, optionally routes playlists through the shared PlaylistServer to drop
 * ads, and opens the view. PlayerView signals drive the rest: state changes update the button and
 * status, positions move the slider and trigger the outro skip, and an end advances to the next
 * entry. History is written on pause, on a timer while playing, on leaving an entry, at its end
 * and on close, but only once m_started shows the entry reached Playing.
 */
#include "playerwindow.h"

#include "mediaengine.h"
#include "playerview.h"

#include "net/proxysetting.h"
#include "player/playerproxy.h"
#include "sources/playentry.h"
#include "streams/playlistserver.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the list shows of an entry, and what is played: a line without "$"
// is shown whole and played as it is.
QString labelOf(const QString &entry)
{
    const std::optional<PlayEntry> read = PlayEntry::fromLine(entry);
    return read ? read->label : entry;
}

QString addressOf(const QString &entry)
{
    const std::optional<PlayEntry> read = PlayEntry::fromLine(entry);
    // Only the address is trimmed, so surrounding spaces in the line never reach the engine or the
    // history comparison; the label keeps them.
    return (read ? read->address : entry).trimmed();
}

bool isWebAddress(const QString &address)
{
    const QUrl url(address);
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

// Offered rates, in the order of the speed box; index 2 (1.0) is selected at start.
constexpr double kSpeeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

} // namespace

PlayerWindow::PlayerWindow(MediaEngine *engine, PlayHistory *history, QWidget *parent)
    : QWidget(parent, Qt::Window), m_history(history)
{
    setObjectName(u"playerWindow"_s);
    // Closing only hides the window, so the view and its engine survive for the next play;
    // closeEvent stops playback instead.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new PlayerView(engine, this);
    buildControls();
    resize(800, 520);

    connect(m_view, &PlayerView::stateChanged, this, &PlayerWindow::onStateChanged);
    connect(m_view, &PlayerView::positionChanged, this, &PlayerWindow::onPosition);
    connect(m_view, &PlayerView::durationChanged, this, [this](double seconds) {
        // The slider counts milliseconds. A duration of 95.5 s gives the range 0..95500, and a
        // negative value collapses to 0..0.
        m_seekSlider->setRange(0, qMax(0, static_cast<int>(seconds * 1000)));
        showTimes();
    });
    connect(m_view, &PlayerView::buffering, this, [this](bool waiting) {
        // When buffering ends, the resting status returns only while Playing, so a failure or end
        // message is not overwritten.
        if (waiting)
            showStatus(u"正在缓冲…"_s);
        else if (m_view->stateValue() == PlayerView::State::Playing)
            showRestingStatus();
    });
    connect(m_view, &PlayerView::failed, this,
            [this](const QString &reason) { showStatus(u"播放失败：%1"_s.arg(reason)); });
    connect(m_view, &PlayerView::ended, this, [this] {
        // The finished entry's final position is saved before next() either opens the following
        // entry or finishes the view.
        writeHistory();
        next();
    });
    connect(m_view, &PlayerView::doubleClicked, this, &PlayerWindow::toggleFullScreen);

    m_historyClock.setInterval(kHistoryIntervalMs);
    connect(&m_historyClock, &QTimer::timeout, this, [this] {
        // Periodic saving only while Playing; a pause is saved once by onStateChanged.
        if (m_view->stateValue() == PlayerView::State::Playing)
            writeHistory();
    });

    addShortcut(QKeySequence(Qt::Key_Space), [this] { m_view->togglePause(); });
    addShortcut(QKeySequence(Qt::Key_Left), [this] { m_view->seekBy(-kSeekStepSeconds); });
    addShortcut(QKeySequence(Qt::Key_Right), [this] { m_view->seekBy(kSeekStepSeconds); });
    addShortcut(QKeySequence(Qt::Key_Up), [this] { changeVolume(kVolumeStep); });
    addShortcut(QKeySequence(Qt::Key_Down), [this] { changeVolume(-kVolumeStep); });
    addShortcut(QKeySequence(Qt::Key_F), &PlayerWindow::toggleFullScreen);
    addShortcut(QKeySequence(Qt::Key_Escape), &PlayerWindow::leaveFullScreen);
    addShortcut(QKeySequence(Qt::Key_PageDown), &PlayerWindow::next);
    addShortcut(QKeySequence(Qt::Key_N), &PlayerWindow::next);
    addShortcut(QKeySequence(Qt::Key_PageUp), &PlayerWindow::previous);
    addShortcut(QKeySequence(Qt::Key_P), &PlayerWindow::previous);
}

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::addShortcut(const QKeySequence &keys, void (PlayerWindow::*slot)())
{
    // Lets member functions be used with the lambda overload below; the shortcut is owned by the
    // window, so it lives as long as the window.
    addShortcut(keys, [this, slot] { (this->*slot)(); });
}

void PlayerWindow::addShortcut(const QKeySequence &keys, std::function<void()> action)
{
    auto *shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
}

void PlayerWindow::buildControls()
{
    auto button = [this](const char *name, const QString &text) {
        auto *pushButton = new QPushButton(text, this);
        pushButton->setObjectName(QString::fromLatin1(name));
        // The keys belong to the window, never to a focused button.
        pushButton->setFocusPolicy(Qt::NoFocus);
        return pushButton;
    };
    m_seekSlider = new QSlider(Qt::Horizontal, this);
    m_seekSlider->setObjectName(u"seekSlider"_s);
    m_seekSlider->setFocusPolicy(Qt::NoFocus);
    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(u"timeLabel"_s);
    m_playPauseButton = button("playPauseButton", u"暂停"_s);
    m_previousButton = button("previousButton", u"上一集"_s);
    m_nextButton = button("nextButton", u"下一集"_s);
    m_fullscreenButton = button("fullscreenButton", u"全屏"_s);
    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    m_volumeSlider->setObjectName(u"volumeSlider"_s);
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setValue(100);
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    m_volumeSlider->setFixedWidth(100);
    m_speedBox = new QComboBox(this);
    m_speedBox->setObjectName(u"speedBox"_s);
    m_speedBox->setFocusPolicy(Qt::NoFocus);
    for (const double speed : kSpeeds)
        m_speedBox->addItem(QString::number(speed, 'g', 3) + u"×"_s, speed);
    m_speedBox->setCurrentIndex(2);
    auto skipBox = [this](const char *name) {
        auto *box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // Skips from 0 to 900 seconds. 0 means no intro or outro skip.
        box->setRange(0, 900);
        box->setSuffix(u" 秒"_s);
        return box;
    };
    m_skipIntroBox = skipBox("skipIntroBox");
    m_skipOutroBox = skipBox("skipOutroBox");
    m_episodeList = new QListWidget(this);
    m_episodeList->setObjectName(u"episodeList"_s);
    m_playerStatus = new QLabel(this);
    m_playerStatus->setObjectName(u"playerStatus"_s);
    m_playerStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_timeLabel->setText(u"00:00 / 00:00"_s);

    m_controls = new QWidget(this);
    auto *seekRow = new QHBoxLayout;
    seekRow->addWidget(m_seekSlider, 1);
    seekRow->addWidget(m_timeLabel);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_playPauseButton);
    buttonRow->addWidget(m_previousButton);
    buttonRow->addWidget(m_nextButton);
    buttonRow->addWidget(m_fullscreenButton);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(new QLabel(u"音量"_s, this));
    buttonRow->addWidget(m_volumeSlider);
    buttonRow->addWidget(new QLabel(u"倍速"_s, this));
    buttonRow->addWidget(m_speedBox);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(new QLabel(u"跳过片头"_s, this));
    buttonRow->addWidget(m_skipIntroBox);
    buttonRow->addWidget(new QLabel(u"片尾"_s, this));
    buttonRow->addWidget(m_skipOutroBox);
    buttonRow->addStretch(1);
    auto *controlsLayout = new QVBoxLayout(m_controls);
    controlsLayout->setContentsMargins(6, 2, 6, 2);
    controlsLayout->addLayout(seekRow);
    controlsLayout->addLayout(buttonRow);
    controlsLayout->addWidget(m_playerStatus);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(m_view, 1);
    leftLayout->addWidget(m_controls);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(left, 1);
    m_episodeList->setMaximumWidth(220);
    layout->addWidget(m_episodeList);

    connect(m_playPauseButton, &QPushButton::clicked, this, [this] { m_view->togglePause(); });
    connect(m_previousButton, &QPushButton::clicked, this, &PlayerWindow::previous);
    connect(m_nextButton, &QPushButton::clicked, this, &PlayerWindow::next);
    connect(m_fullscreenButton, &QPushButton::clicked, this, &PlayerWindow::toggleFullScreen);
    // The slider is the only path to the engine's volume; Up and Down go through changeVolume, and
    // QSlider clamps the result to 0..100.
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int volume) { m_view->engine()->setVolume(volume); });
    connect(m_speedBox, &QComboBox::currentIndexChanged, this,
            [this] { m_view->engine()->setSpeed(m_speedBox->currentData().toDouble()); });
    connect(m_seekSlider, &QSlider::sliderReleased, this, [this] { m_view->seekTo(m_seekSlider->value() / 1000.0); });
    connect(m_seekSlider, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks on the groove and the slider's keys; dragging seeks on release.
        if (action != QAbstractSlider::SliderMove)
            QTimer::singleShot(0, this, [this] { m_view->seekTo(m_seekSlider->sliderPosition() / 1000.0); });
    });
    connect(m_episodeList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { playRow(m_episodeList->row(item)); });
    // Skips are saved per title, and only when there is a history and the session has a title. A
    // save failure is shown as the status.
    auto storeSkips = [this] {
        if (m_history && !m_session.title.isEmpty()) {
            const Expected<void> saved = m_history->setSkips(
                m_session.title, SkipMarks{double(m_skipIntroBox->value()), double(m_skipOutroBox->value())});
            if (!saved)
                showStatus(u"无法保存播放记录：%1"_s.arg(saved.error().reason));
        }
    };
    connect(m_skipIntroBox, &QSpinBox::valueChanged, this, storeSkips);
    connect(m_skipOutroBox, &QSpinBox::valueChanged, this, storeSkips);
}

// ---- Playing

void PlayerWindow::play(const PlaySession &session)
{
    // The entry that was playing is saved before the session is replaced; m_started is false if it
    // never reached Playing.
    if (m_started)
        writeHistory();
    m_session = session;
    m_episodeList->clear();
    for (const QString &entry : std::as_const(m_session.entries))
        m_episodeList->addItem(labelOf(entry));
    const SkipMarks skips = m_history ? m_history->skips(m_session.title) : SkipMarks{};
    // Blocking the boxes keeps values loaded from the history from firing storeSkips and being
    // written straight back.
    const QSignalBlocker introBlocker(m_skipIntroBox);
    const QSignalBlocker outroBlocker(m_skipOutroBox);
    m_skipIntroBox->setValue(qRound(skips.intro));
    m_skipOutroBox->setValue(qRound(skips.outro));
    playRow(session.row);
}

void PlayerWindow::playRow(int row)
{
    // Rows outside the list are ignored, including the -1 of an empty session.
    if (row < 0 || row >= m_session.entries.size())
        return;
    // Leaving for another row saves the old one. Replaying the same row does not, since the view
    // still reports that index.
    if (m_started && row != m_view->entryIndex())
        writeHistory();
    const QString entry = m_session.entries.at(row);
    const QString address = addressOf(entry);
    double start = 0;
    // The session's own start applies once, to its row. Otherwise the history resumes only when
    // its last address is this entry's. Either way, the intro skip is a floor: session start 0
    // with a 90 s intro starts at 90; a start of 300 stays 300.
    if (m_session.start >= 0 && row == m_session.row) {
        start = m_session.start;
        m_session.start = -1; // only the first entry played
    } else if (m_history) {
        const std::optional<PlayRecord> last = m_history->find(m_session.link, m_session.title);
        if (last && last->address == address)
            start = playhistory::resumePosition(last->position, last->duration);
    }
    start = qMax(start, double(m_skipIntroBox->value()));

    // Per-entry flags: nothing is saved for the new entry until its first picture, and the outro
    // skip may fire once.
    m_started = false;
    m_outroDone = false;
    m_adNotice.clear();
    m_entryAddress = address;
    m_episodeList->setCurrentRow(row);
    setWindowTitle(m_session.title + u" - "_s + labelOf(entry));
    // The history clock starts again only after a real open, so a refused entry never triggers
    // timed saves.
    m_historyClock.stop();
    if (!isWebAddress(address)) {
        // The view goes to Failed through refuse(), and its failed signal supplies the status
        // text.
        m_view->refuse(address, row, u"只能播放 http 或 https 地址"_s);
        return;
    }
    showStatus(u"正在加载 %1…"_s.arg(labelOf(entry)));
    // The proxy is the origin's: the segments come from there even when the
    // playlist comes from the playlist server, which is asked directly.
    m_view->open(openedAddress(address), row, start, playerproxy::forAddress(net::appliedProxySetting(), address));
    m_historyClock.start();
}

QString PlayerWindow::openedAddress(const QString &address)
{
    // Only when the session asks for ad stripping and the address is a playlist; everything else
    // is played unchanged.
    if (!m_session.stripAds || !streams::isPlaylistAddress(address))
        return address;
    PlaylistServer *server = PlaylistServer::shared();
    // std::exchange connects the shared server's signal once per window, whatever the number of
    // plays.
    if (!std::exchange(m_servedHeard, true))
        connect(server, &PlaylistServer::playlistServed, this, &PlayerWindow::onPlaylistServed);
    // Every play gets a tag of its own, so that a late answer to a play
    // already left (even of the same entry) is told apart.
    const QString served = server->addressFor(QUrl(address), QString::number(++m_plays));
    // An empty answer from the server means playing the origin address directly, without ad
    // stripping.
    return served.isEmpty() ? address : served;
}

void PlayerWindow::onPlaylistServed(const QString &address, qsizetype removedSegments, double removedSeconds)
{
    // The served address carries this play's tag, so reports for an earlier play differ from the
    // view's address and are dropped. Reports of zero segments are dropped too.
    if (address != m_view->address() || removedSegments <= 0)
        return;
    const PlayerView::State state = m_view->stateValue();
    if (state != PlayerView::State::Loading && state != PlayerView::State::Playing
        && state != PlayerView::State::Paused)
        return;
    m_adNotice = streams::removalNotice(removedSegments, removedSeconds);
    m_view->noteAdsRemoved(removedSeconds);
    // While still Loading, the status keeps the loading text. The notice appears when
    // onStateChanged reaches Playing and shows the resting status.
    if (state != PlayerView::State::Loading || m_started)
        showRestingStatus();
}

void PlayerWindow::showRestingStatus()
{
    showStatus(m_adNotice);
}

void PlayerWindow::next()
{
    // With nothing played yet, entryIndex is -1, giving row 0, which the row > 0 test rejects.
    // Past the last row the view finishes, unless it failed, in which case the failure message
    // stays.
    const int row = m_view->entryIndex() + 1;
    if (row > 0 && row < m_session.entries.size()) {
        playRow(row);
        return;
    }
    if (m_view->stateValue() != PlayerView::State::Failed) {
        m_view->finish();
        showStatus(u"已播放到最后一集。"_s);
    }
}

void PlayerWindow::previous()
{
    // Nothing happens on the first row or when no entry is current.
    if (m_view->entryIndex() > 0)
        playRow(m_view->entryIndex() - 1);
}

void PlayerWindow::onStateChanged()
{
    const PlayerView::State state = m_view->stateValue();
    // The button names the action it would take: the play text while paused, the pause text
    // otherwise.
    m_playPauseButton->setText(state == PlayerView::State::Paused ? u"播放"_s : u"暂停"_s);
    if (state == PlayerView::State::Playing) {
        // The first Playing of an entry replaces the loading text with the ad notice, or clears
        // it.
        if (!m_started)
            showRestingStatus();
        m_started = true;
    } else if (state == PlayerView::State::Paused) {
        writeHistory();
    }
}

void PlayerWindow::onPosition(double seconds)
{
    // The position comes with every frame. The slider and the times are
    // only touched when what they show changes: every repaint of a control
    // makes the whole window be composed again with the picture.
    const int value = static_cast<int>(seconds * 1000);
    // Untouched while the user drags. With a 3600 s duration and a 400 px slider, one pixel is
    // about 9 s, so most position reports set nothing.
    if (!m_seekSlider->isSliderDown() && value != m_seekSlider->value()) {
        const auto pixel = [this](int at) {
            return QStyle::sliderPositionFromValue(m_seekSlider->minimum(), m_seekSlider->maximum(), at,
                                                   m_seekSlider->width());
        };
        if (pixel(value) != pixel(m_seekSlider->value())) {
            const QSignalBlocker blocker(m_seekSlider);
            m_seekSlider->setValue(value);
        }
    }
    showTimes();
    const double outro = m_skipOutroBox->value();
    const double duration = m_view->duration();
    // Fires once per entry after the first picture. With duration 1500 and outro 90, reaching 1410
    // s saves and moves on; an outro not shorter than the duration never fires.
    if (outro > 0 && duration > outro && seconds >= duration - outro && !m_outroDone && m_started) {
        m_outroDone = true;
        writeHistory();
        next();
    }
}

void PlayerWindow::showTimes()
{
    const QString times =
        playhistory::clockText(m_view->position()) + u" / "_s + playhistory::clockText(m_view->duration());
    // Same reason as the slider: the label is repainted only when its text changes.
    if (times != m_timeLabel->text())
        m_timeLabel->setText(times);
}

void PlayerWindow::changeVolume(int by)
{
    m_volumeSlider->setValue(m_volumeSlider->value() + by);
}

void PlayerWindow::toggleFullScreen()
{
    if (isFullScreen()) {
        leaveFullScreen();
        return;
    }
    // Only the picture remains on screen; leaveFullScreen shows the controls and list again.
    m_controls->hide();
    m_episodeList->hide();
    showFullScreen();
}

void PlayerWindow::leaveFullScreen()
{
    // Escape outside full screen does nothing, so the shortcut is harmless in a normal window.
    if (!isFullScreen())
        return;
    showNormal();
    m_controls->show();
    m_episodeList->show();
}

void PlayerWindow::showStatus(const QString &text)
{
    m_playerStatus->setText(text);
}

QString PlayerWindow::status() const
{
    return m_playerStatus->text();
}

// ---- History

void PlayerWindow::writeHistory()
{
    const int row = m_view->entryIndex();
    // Nothing is saved before the entry reached Playing, without a history, or for a row outside
    // the session.
    if (!m_history || !m_started || row < 0 || row >= m_session.entries.size())
        return;
    PlayRecord record;
    record.title = m_session.title;
    record.link = m_session.link;
    record.source = m_session.source;
    record.list = m_session.list;
    record.row = row;
    record.label = labelOf(m_session.entries.at(row));
    // The entry's own address, not the playlist server's, so playRow can match it on a later
    // resume.
    record.address = m_entryAddress;
    record.position = m_view->position();
    record.duration = m_view->duration();
    record.time = QDateTime::currentDateTime();
    const Expected<void> saved = m_history->record(record);
    if (!saved && !m_historyFailureShown) {
        m_historyFailureShown = true; // once: it is written every few seconds
        showStatus(u"无法保存播放记录：%1"_s.arg(saved.error().reason));
    }
}

void PlayerWindow::closeEvent(QCloseEvent *event)
{
    // Saves before stopping, since stop() leaves Idle. Leaving full screen first means the next
    // show is a normal window. Clearing m_started keeps a later play() from saving the closed
    // entry again.
    writeHistory();
    m_historyClock.stop();
    leaveFullScreen();
    m_view->stop();
    m_started = false;
    QWidget::closeEvent(event);
}
