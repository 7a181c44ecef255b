#include "startup.h"

#include "frmabout.h"
#include "frmmain.h"
#include "platform/platform.h"

#include <QApplication>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

void setUpProcess()
{
    platform::returnBigBlocksToSystem();
}

FrmMain *openMainWindow(const QString &programFolder)
{
    // Closing the main window frees it, and with it whatever it still has
    // running.
    auto *window = new FrmMain(programFolder);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->load();
    return window;
}

int runMorlavi(int argc, char *argv[])
{
    setUpProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Morlavi"_s);

    // The program ends when its last window is closed.
    QPointer<FrmMain> window = openMainWindow(QCoreApplication::applicationDirPath());
    const int code = app.exec();
    delete window.data();
    delete FrmAbout::instance();
    return code;
}
