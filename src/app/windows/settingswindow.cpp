/*
 * Builds a tabbed settings dialog whose pages each register a save function. "保存" runs saveAll,
 * which calls these functions in the order they were added and closes the dialog only if every one
 * succeeds. The built-in player page offers the default handler, each known player found on the
 * search path, and a custom program. The item data on each entry records its kind and its
 * executable. m_customProgram remembers the custom program's text, so switching to another entry
 * and back brings it back. savePlayer checks the choice, writes it to the settings file and emits
 * playerSaved.
 */
#include "settingswindow.h"

#include "app/desktop/desktopseams.h"
#include "app/desktop/msgbox.h"

#include "player/playercommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// What each entry of the player choice stands for.
enum Kind { DefaultHandler, KnownPlayer, CustomProgram };
// Item-data roles on the player choice: the entry's Kind, and for known players the executable
// that is saved.
constexpr int kKindRole = Qt::UserRole;
constexpr int kProgramRole = Qt::UserRole + 1;

} // namespace

SettingsWindow::SettingsWindow(const QString &iniPath, const PlayerSettings &player, const QString &notice,
                               QWidget *parent, const QStringList &searchPath)
    : QDialog(parent), m_iniPath(iniPath)
{
    setObjectName(u"settingsWindow"_s);
    setWindowTitle(u"设置"_s);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"settingsPages"_s);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(u"settingsButtons"_s);
    QPushButton *save = buttons->addButton(u"保存"_s, QDialogButtonBox::AcceptRole);
    save->setObjectName(u"settingsSave"_s);
    QPushButton *cancel = buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"settingsCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsWindow::saveAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);

    addPage(makePlayerPage(player, notice, searchPath), u"播放器"_s, [this] { return savePlayer(); });
}

void SettingsWindow::addPage(QWidget *page, const QString &title, std::function<bool()> save)
{
    m_pages->addTab(page, title);
    // A page without a save function is only shown; nothing runs for it on save.
    if (save)
        m_savers.append(std::move(save));
}

QWidget *SettingsWindow::makePlayerPage(const PlayerSettings &player, const QString &notice,
                                        const QStringList &searchPath)
{
    auto *page = new QWidget;
    page->setObjectName(u"playerPage"_s);

    auto *noticeLabel = new QLabel(notice, page);
    noticeLabel->setObjectName(u"playerNotice"_s);
    noticeLabel->setTextFormat(Qt::PlainText);
    noticeLabel->setWordWrap(true);
    noticeLabel->setStyleSheet(u"color: #c00000"_s);
    noticeLabel->setVisible(!notice.isEmpty());

    m_playerChoice = new QComboBox(page);
    m_playerChoice->setObjectName(u"playerChoice"_s);
    m_playerChoice->addItem(u"系统默认程序"_s);
    // Index 0 is always the system default handler.
    m_playerChoice->setItemData(0, DefaultHandler, kKindRole);
    int chosen = -1;
    for (const playercommand::FoundPlayer &found : playercommand::findKnownPlayers(searchPath)) {
        m_playerChoice->addItem(found.name + u"（"_s + found.fullPath + u"）"_s);
        const int index = m_playerChoice->count() - 1;
        m_playerChoice->setItemData(index, KnownPlayer, kKindRole);
        m_playerChoice->setItemData(index, found.executable, kProgramRole);
        // The saved program is trimmed before comparing, so surrounding spaces still match. Only
        // the first matching player is chosen; a later duplicate does not override it.
        if (chosen < 0 && player.program.trimmed() == found.executable)
            chosen = index;
    }
    m_playerChoice->addItem(u"自定义程序"_s);
    const int custom = m_playerChoice->count() - 1;
    m_playerChoice->setItemData(custom, CustomProgram, kKindRole);
    // The default handler takes priority over any match. A saved program that matches no found
    // player falls to the custom entry, for example a program in a folder outside the search path.
    if (player.usesDefaultHandler())
        chosen = 0;
    else if (chosen < 0)
        chosen = custom;

    m_program = new QLineEdit(page);
    m_program->setObjectName(u"playerProgram"_s);
    // The custom text is prefilled only when the custom entry is chosen, so a known player's path
    // is never copied into it.
    m_customProgram = chosen == custom ? player.program : QString();
    m_browse = new QPushButton(u"浏览…"_s, page);
    m_browse->setObjectName(u"playerBrowse"_s);
    // Keeps the browse button from becoming the dialog's default button, so Return in a field
    // never opens the file picker.
    m_browse->setAutoDefault(false);
    auto *programRow = new QHBoxLayout;
    programRow->addWidget(m_program);
    programRow->addWidget(m_browse);

    m_arguments = new QLineEdit(player.arguments, page);
    m_arguments->setObjectName(u"playerArguments"_s);

    auto *hint = new QLabel(u"参数中的 {url} 代表播放地址或播放列表文件；没有 {url} 时地址加在最后。"_s, page);
    hint->setWordWrap(true);

    m_stripAds = new QCheckBox(u"去除插播广告"_s, page);
    m_stripAds->setObjectName(u"stripAdsBox"_s);
    m_stripAds->setChecked(player.stripAds);
    auto *stripAdsHint = new QLabel(
        u"播放 m3u8 地址时由本程序在本机转发播放列表，去掉其中插入的广告片段；导出和复制的地址不变。"_s, page);
    stripAdsHint->setObjectName(u"stripAdsHint"_s);
    stripAdsHint->setWordWrap(true);

    auto *form = new QFormLayout(page);
    form->addRow(noticeLabel);
    form->addRow(u"播放器："_s, m_playerChoice);
    form->addRow(u"程序："_s, programRow);
    form->addRow(u"参数："_s, m_arguments);
    form->addRow(hint);
    form->addRow(m_stripAds);
    form->addRow(stripAdsHint);

    // The index is set before the signal is connected, so showChoice is called directly to set up
    // the fields the first time.
    m_playerChoice->setCurrentIndex(chosen);
    showChoice();
    connect(m_playerChoice, &QComboBox::currentIndexChanged, this, &SettingsWindow::showChoice);
    // textEdited fires only on user typing, not on setText, so showChoice filling in a known
    // player's path does not overwrite the remembered custom text.
    connect(m_program, &QLineEdit::textEdited, this, [this](const QString &text) { m_customProgram = text; });
    connect(m_browse, &QPushButton::clicked, this, &SettingsWindow::browseProgram);
    return page;
}

void SettingsWindow::showChoice()
{
    const int kind = m_playerChoice->currentData(kKindRole).toInt();
    const bool custom = kind == CustomProgram;
    m_program->setEnabled(custom);
    m_browse->setEnabled(custom);
    m_arguments->setEnabled(kind != DefaultHandler);
    // The default handler has no program role, so the field shows an empty string for it.
    m_program->setText(custom ? m_customProgram : m_playerChoice->currentData(kProgramRole).toString());
}

void SettingsWindow::browseProgram()
{
    const QString program = desktop::pickFile(this, desktop::Pick::Open, u"选择播放器程序"_s, m_program->text(), {});
    // An empty result means the picker was cancelled; the current text stays.
    if (program.isEmpty())
        return;
    m_customProgram = program;
    m_program->setText(program);
}

PlayerSettings SettingsWindow::chosenPlayer() const
{
    PlayerSettings player;
    player.arguments = m_arguments->text();
    player.stripAds = m_stripAds->isChecked();
    // Arguments and ad stripping are read even while their fields are disabled. For the default
    // handler the program is left as PlayerSettings starts it.
    switch (m_playerChoice->currentData(kKindRole).toInt()) {
    case KnownPlayer:
        player.program = m_playerChoice->currentData(kProgramRole).toString();
        break;
    case CustomProgram:
        player.program = m_program->text().trimmed();
        break;
    default:
        break;
    }
    return player;
}

bool SettingsWindow::savePlayer()
{
    const PlayerSettings player = chosenPlayer();
    // Only the custom entry can end up with an empty program; it is refused before anything is
    // written.
    if (m_playerChoice->currentData(kKindRole).toInt() == CustomProgram && player.program.isEmpty()) {
        MsgBox::show(this, u"请填写自定义播放器的程序。"_s, u"系统提示"_s, MsgBox::Icon::Warning);
        return false;
    }
    const Expected<void> saved = playersettings::save(m_iniPath, player);
    if (!saved) {
        MsgBox::show(this, u"设置保存失败。\r\n"_s + saved.error().reason, u"系统提示"_s, MsgBox::Icon::Warning);
        return false;
    }
    // The signal is sent only after the file has been written successfully.
    Q_EMIT playerSaved(player);
    return true;
}

void SettingsWindow::saveAll()
{
    // A page may tell the user something in a box, while which the window can go.
    const QPointer<SettingsWindow> alive(this);
    // Iterating over a copy keeps the loop valid even if a saver adds pages or the window and its
    // m_savers are destroyed during a save.
    const QList<std::function<bool()>> savers = m_savers;
    for (const std::function<bool()> &save : savers) {
        if (!save() || !alive)
            return;
    }
    // Reached only when every saver returned true and the window still exists.
    accept();
}
