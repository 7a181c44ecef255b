/*
 * Parses the command line. Any action other than Run prints its output and exits with 0; otherwise
 * the program starts with the untouched argc and argv.
 */
#include "app/desktop/commandline.h"
#include "app/windows/startup.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = CommandLine::parse(arguments);
    if (line.action != CommandLine::Action::Run) {
        std::fputs(line.output.toLocal8Bit().constData(), stdout);
        return 0;
    }
    return runMorlavi(argc, argv);
}
