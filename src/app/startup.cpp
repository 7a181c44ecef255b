#include "startup.h"

#include <QApplication>
#include <QWidget>

int runMorlavi(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    return app.exec();
}
