// morlavi-sample-engines: serves the sample engines and the notice pages on
// 127.0.0.1 so that Morlavi can be tried without the real sites. Point the
// program's http_proxy at the address it prints.
#include "samplesite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sample engines for trying Morlavi offline."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(portOption);
    const QCommandLineOption httpStreamsOption(
        QStringLiteral("http-streams"), QStringLiteral("Give the sample streams http:// addresses, for playing them."));
    parser.addOption(httpStreamsOption);
    parser.process(app);
    samplesite::setHttpStreams(parser.isSet(httpStreamsOption));

    TestServer server;
    server.setHandler(samplesite::sampleSiteAnswer);
    if (!server.listen(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1\n";
        return 1;
    }
    QTextStream(stdout) << server.baseUrl() << Qt::endl;
    return app.exec();
}
