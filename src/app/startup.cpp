#include "startup.h"

#include "frmabout.h"
#include "frmmain.h"

#include <QApplication>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

int runMorlavi(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Morlavi"_s);

    // Closing the main window frees it, and with it whatever it still has
    // running; the program ends when its last window is closed.
    QPointer<FrmMain> window = new FrmMain(QCoreApplication::applicationDirPath());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->load();
    const int code = app.exec();
    delete window.data();
    delete FrmAbout::instance();
    return code;
}
