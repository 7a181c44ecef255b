#include "playerlauncher.h"

#include "library/copying.h"
#include "library/m3uexport.h"
#include "playercommand.h"
#include "sources/playentry.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace {

Expected<QString> addressOf(const QString &entry, playercommand::Use use = playercommand::Use::Play)
{
    // An entry with no address becomes an empty string, which checkAddress() turns into a reason
    // for the user.
    return playercommand::checkAddress(copying::playEntryAddress(entry).value_or(QString()), use);
}

} // namespace

PlayerLauncher::PlayerLauncher(DefaultHandler defaultHandler, QStringList searchPath)
    : m_defaultHandler(std::move(defaultHandler)), m_searchPath(std::move(searchPath))
{
}

PlayerLauncher::~PlayerLauncher() = default;

Expected<void> PlayerLauncher::play(const PlayerSettings &settings, const QString &entry)
{
    const Expected<QString> address = addressOf(entry);
    if (!address)
        return address.error();
    const QString played = playAddressOf(address.value(), settings);
    // The player gets the text; the QUrl form is used only when the default handler opens it.
    return start(settings, played, QUrl(played));
}

QString PlayerLauncher::playAddressOf(const QString &address, const PlayerSettings &settings) const
{
    return m_playAddress ? m_playAddress(address, settings) : address;
}

Expected<void> PlayerLauncher::playFromHere(const PlayerSettings &settings, const QStringList &entries,
                                            qsizetype chosen)
{
    if (chosen < 0 || chosen >= entries.size())
        return Failure{u"没有选中要播放的一集"_s};
    // Only the chosen entry must be playable; later entries that fail the check are skipped
    // silently.
    if (const Expected<QString> first = addressOf(entries.at(chosen)); !first)
        return first.error();

    QStringList playable;
    for (qsizetype i = chosen; i < entries.size(); ++i) {
        if (const Expected<QString> address = addressOf(entries.at(i)))
            playable.append(PlayEntry::fromLine(entries.at(i))->label + u'$'
                            + playAddressOf(address.value(), settings));
    }

    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + u"/morlavi-XXXXXX.m3u8"_s);
    const QByteArray bytes = m3u::playlistText(playable).toUtf8();
    // On failure the file object is dropped here, which removes the partial playlist.
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush())
        return Failure{u"无法写入临时播放列表："_s + file->errorString()};
    file->close();
    const QString path = file->fileName();
    // Holding the object keeps the closed file on disk for the player, which reads it later.
    m_playlists.push_back(std::move(file));
    return start(settings, path, QUrl::fromLocalFile(path));
}

Expected<void> PlayerLauncher::openInBrowser(const QString &entry)
{
    const Expected<QString> address = addressOf(entry, playercommand::Use::Open);
    if (!address)
        return address.error();
    return openWithDefaultHandler(QUrl(address.value()), address.value());
}

QString PlayerLauncher::lastPlaylistPath() const
{
    return m_playlists.empty() ? QString() : m_playlists.back()->fileName();
}

Expected<void> PlayerLauncher::start(const PlayerSettings &settings, const QString &target, const QUrl &targetUrl)
{
    if (settings.usesDefaultHandler())
        return openWithDefaultHandler(targetUrl, target);

    const Expected<playercommand::Command> command = playercommand::buildCommand(settings, target, m_searchPath);
    if (!command)
        return command.error();
    // The playlist server on 127.0.0.1 must be asked directly, never through
    // a proxy the player would take from the environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"no_proxy"_s, u"NO_PROXY"_s}) {
        const QString bypassed = environment.value(name);
        environment.insert(name, bypassed.isEmpty() ? u"127.0.0.1"_s : bypassed + u",127.0.0.1"_s);
    }
    QProcess process;
    process.setProgram(command.value().program);
    process.setArguments(command.value().arguments);
    process.setProcessEnvironment(environment);
    // Detached, so the player outlives this local QProcess and is never waited on.
    if (!process.startDetached())
        return Failure{u"无法启动播放器“"_s + settings.program.trimmed() + u"”"_s};
    return {};
}

Expected<void> PlayerLauncher::openWithDefaultHandler(const QUrl &url, const QString &shown)
{
    // With no handler supplied, opening fails with the shortened address rather than doing
    // nothing.
    if (!m_defaultHandler || !m_defaultHandler(url))
        return Failure{u"无法用系统默认程序打开："_s + playercommand::shownAddress(shown)};
    return {};
}
