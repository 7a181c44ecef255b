#pragma once

#include "playersettings.h"
#include "text/expected.h"

#include <QList>
#include <QString>
#include <QStringList>

// What starts a player: the program and its argument list, built from the
// player settings without any shell. Pure apart from looking programs up.
namespace playercommand {

inline constexpr char16_t kUrlPlaceholder[] = u"{url}";

// A media player the settings window offers by name, and the executable
// names it goes by on PATH, in the order they are tried.
struct KnownPlayer
{
    QString name;
    QStringList executables;
};

// mpv, VLC, Celluloid and PotPlayer (the last runs under Wine on Linux and is
// found through a launcher named "potplayer" or its own executable names).
const QList<KnownPlayer> &knownPlayers();

struct FoundPlayer
{
    QString name;       // as in knownPlayers()
    QString executable; // the name found on the path, to be stored as `program`
    QString fullPath;
};

// The known players found on `searchPath` (folders; empty means PATH), in the
// order of knownPlayers().
QList<FoundPlayer> findKnownPlayers(const QStringList &searchPath = {});

// The full path of `program`: a path (it holds a "/") must name an executable
// file; a bare name is looked up on `searchPath` (empty means PATH). A missing
// program gives a reason naming it.
Expected<QString> resolveProgram(const QString &program, const QStringList &searchPath = {});

enum class Use { Play, Open };

// `address` if it may go to a player (Use::Play) or the browser (Use::Open):
// http or https with a host, and no whitespace or control character anywhere
// in it. Otherwise a reason for the user.
Expected<QString> checkAddress(const QString &address, Use use = Use::Play);

// The arguments for playing `target` (an address or a playlist file): the
// template split like a command line, "{url}" replaced by the target in every
// argument that holds it. A template without "{url}" gets the target as its
// last argument, so an empty template plays the target alone.
QStringList buildArguments(const QString &argumentTemplate, const QString &target);

struct Command
{
    QString program; // full path
    QStringList arguments;
};

// The command of `settings` (a player program must be set) for `target`.
Expected<Command> buildCommand(const PlayerSettings &settings, const QString &target,
                               const QStringList &searchPath = {});

// An address shortened for a message.
QString shownAddress(const QString &address);

} // namespace playercommand
