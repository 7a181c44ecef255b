#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program. Options the program does not
// know are left to Qt (for example -platform), so they start the window.
struct CommandLine
{
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    QString output; // what to print for Help and Version

    static CommandLine parse(const QStringList &arguments);
};
