// The program's skin kit: a small plug-in that applies a skin file (a Qt
// style sheet) to the whole application.
#include <QApplication>
#include <QFile>
#include <QString>

extern "C" Q_DECL_EXPORT int SkinH_AttachEx(const char *skinFile, const char *password)
{
    Q_UNUSED(password);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || !skinFile)
        return 0;
    QFile file(QString::fromLocal8Bit(skinFile));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray sheet = file.read(1024 * 1024);
    app->setStyleSheet(QString::fromUtf8(sheet));
    return 1;
}
