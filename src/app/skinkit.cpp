#include "skinkit.h"

#include <QFileInfo>
#include <QLibrary>

int attachSkin(const QString &libraryPath, const QString &skinFile, const QString &password)
{
    using AttachEx = int (*)(const char *, const char *);
    // Resolving loads the library; it stays loaded for the rest of the run,
    // since the skin it applied may still be in use.
    QLibrary library(QFileInfo(libraryPath).absoluteFilePath());
    const auto attach = reinterpret_cast<AttachEx>(library.resolve("SkinH_AttachEx"));
    if (!attach)
        return 0;
    const QByteArray skin = skinFile.toLocal8Bit();
    const QByteArray secret = password.toLocal8Bit();
    return attach(skin.constData(), secret.constData());
}
