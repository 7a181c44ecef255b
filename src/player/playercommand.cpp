/*
 * Turns the player settings into a program path and an argument list that never pass through a
 * shell. resolveProgram() finds the executable, buildArguments() splits the template and puts the
 * target in, and buildCommand() joins the two, failing when no program is found. checkAddress()
 * screens an address before it goes to a player or the browser, and shownAddress() shortens it for
 * messages. findKnownPlayers() probes the executable names of knownPlayers() on the search path.
 */
#include "playercommand.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace playercommand {

const QList<KnownPlayer> &knownPlayers()
{
    static const QList<KnownPlayer> players{
        {u"mpv"_s, {u"mpv"_s}},
        {u"VLC"_s, {u"vlc"_s}},
        {u"Celluloid"_s, {u"celluloid"_s, u"gnome-mpv"_s}},
        {u"PotPlayer"_s, {u"potplayer"_s, u"PotPlayerMini64"_s, u"PotPlayerMini"_s, u"PotPlayer64"_s}},
    };
    return players;
}

QList<FoundPlayer> findKnownPlayers(const QStringList &searchPath)
{
    QList<FoundPlayer> found;
    for (const KnownPlayer &player : knownPlayers()) {
        for (const QString &executable : player.executables) {
            const QString path = QStandardPaths::findExecutable(executable, searchPath);
            if (!path.isEmpty()) {
                // The first name found wins: Celluloid is reported as "gnome-mpv" only when
                // "celluloid" is absent.
                found.append({player.name, executable, path});
                break;
            }
        }
    }
    return found;
}

Expected<QString> resolveProgram(const QString &program, const QStringList &searchPath)
{
    const QString name = program.trimmed();
    if (name.isEmpty())
        return Failure{u"没有设置播放器"_s};
    const QString missing = u"找不到播放器“"_s + name + u"”"_s;
    // A name holding "/" is a path; a relative one counts from the current folder and comes back
    // absolute.
    if (name.contains(u'/')) {
        const QFileInfo info(name);
        if (!info.exists())
            return Failure{missing};
        if (!info.isFile() || !info.isExecutable())
            return Failure{u"播放器“"_s + name + u"”不是可执行的程序"_s};
        return info.absoluteFilePath();
    }
    const QString path = QStandardPaths::findExecutable(name, searchPath);
    if (path.isEmpty())
        return Failure{missing};
    return path;
}

QString shownAddress(const QString &address)
{
    QString shown = address;
    // Line breaks and tabs would break the one-line message.
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    // A 150-character address becomes its first 97 characters plus "…", 98 in all.
    return shown.size() > 100 ? shown.first(97) + u"…"_s : shown;
}

Expected<QString> checkAddress(const QString &address, Use use)
{
    const QString verb = use == Use::Play ? u"播放"_s : u"打开"_s;
    if (address.isEmpty())
        return Failure{u"这一项没有可"_s + verb + u"的地址"_s};
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return Failure{u"地址中含有空白或控制字符，不能"_s + verb + u"："_s + shownAddress(address)};
    }
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // The host check refuses addresses such as "http:foo", which has a scheme but no host.
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        return Failure{u"只能"_s + verb + u" http 或 https 地址："_s + shownAddress(address)};
    return address;
}

QStringList buildArguments(const QString &argumentTemplate, const QString &target)
{
    const QString placeholder = QString::fromUtf16(kUrlPlaceholder);
    // Splitting the template before inserting the target keeps a target with spaces in one
    // argument: `--title="My Film" {url}` becomes [--title=My Film, {url}].
    QStringList arguments = QProcess::splitCommand(argumentTemplate);
    bool placed = false;
    for (QString &argument : arguments) {
        if (argument.contains(placeholder)) {
            // Replaces inside an argument too: "--url={url}" becomes "--url=" followed by the
            // target.
            argument.replace(placeholder, target);
            placed = true;
        }
    }
    if (!placed)
        arguments.append(target);
    return arguments;
}

Expected<Command> buildCommand(const PlayerSettings &settings, const QString &target, const QStringList &searchPath)
{
    const Expected<QString> program = resolveProgram(settings.program, searchPath);
    if (!program)
        return program.error();
    return Command{program.value(), buildArguments(settings.arguments, target)};
}

} // namespace playercommand
