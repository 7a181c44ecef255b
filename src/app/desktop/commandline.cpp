/*
 * Reads the arguments with Qt's parser, which knows only the help and version options, and turns
 * them into a CommandLine. Help and Version carry text to print before stopping. Help wins when
 * both are given. Anything else keeps the default Run action with empty output.
 */
#include "commandline.h"

#include "net/notice.h"

#include <QCommandLineParser>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help and exit."_s);
    const QCommandLineOption version({u"v"_s, u"version"_s}, u"Show the version and exit."_s);
    parser.addOption(help);
    parser.addOption(version);
    // This uses parse rather than process, so an unknown option neither prints an error nor exits,
    // and Qt's own options such as -platform go on to the window.
    parser.parse(arguments);

    CommandLine line;
    if (parser.isSet(help)) {
        // The usage line names the program by the file name it was started as, so
        // "/opt/bin/morlavi" gives "morlavi". With no arguments at all, the fixed name is used.
        const QString program = arguments.isEmpty() ? u"morlavi"_s : QFileInfo(arguments.constFirst()).fileName();
        line.action = Action::Help;
        line.output = u"Usage: "_s + program
                      + u" [options]\n"_s
                        u"Morlavi finds films and series on video-resource sites and gets their play addresses.\n"_s
                        u"Morlavi 搜索影视资源站，获取播放地址。\n\n"_s
                        u"Options:\n"_s
                        u"  -h, --help     Show this help and exit.\n"_s
                        u"  -v, --version  Show the version and exit.\n"_s;
    } else if (parser.isSet(version)) {
        line.action = Action::Version;
        line.output = u"Morlavi "_s + notice::kOwnVersion + u'\n';
    }
    return line;
}
