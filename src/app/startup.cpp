#include "startup.h"

#include "frmabout.h"
#include "frmmain.h"

#include <QApplication>
#include <QPointer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

void setUpProcess()
{
#ifdef __GLIBC__
    // Pages of megabytes pass through the program: search answers, detail
    // pages and their decoded texts. glibc raises its threshold for giving
    // blocks their own mapping to the largest block freed so far; after the
    // first big page, later ones come from the heap, which keeps their memory
    // once they are freed. A fixed threshold hands every big block back.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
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
