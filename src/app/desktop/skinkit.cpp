#include "skinkit.h"

#include "library/privatelibrary.h"
#include "library/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The most of a skin file that is read, as the kit reads it.
constexpr qint64 kMaxSkinBytes = 1024 * 1024;

} // namespace

int attachSkin(const QByteArray &library, const QString &skinFile, const QString &password)
{
    using AttachEx = int (*)(const char *, const char *);
    // Loaded from a private copy of exactly these bytes, never by the path of
    // a file someone else might swap after it was checked. The copy's folder
    // goes right after; the library stays loaded for the rest of the run,
    // since the skin it applied may still be in use.
    PrivateLibrary loaded(library, u"SkinH.dll"_s);
    const auto attach = reinterpret_cast<AttachEx>(loaded.resolve("SkinH_AttachEx"));
    if (!attach)
        return 0;
    const QByteArray skin = skinFile.toLocal8Bit();
    const QByteArray secret = password.toLocal8Bit();
    return attach(skin.constData(), secret.constData());
}

int applySkinSheet(const QString &skinFile)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QFile file(skinFile);
    if (!app || !file.open(QIODevice::ReadOnly))
        return 0;
    app->setStyleSheet(QString::fromUtf8(file.read(kMaxSkinBytes)));
    return 1;
}

void applyFolderSkin(const ProgramFolder &folder)
{
    switch (folder.ensureOwnSkinKit()) {
    case ProgramFolder::SkinKit::Own:
        // The folder's copy holds these very bytes; they are what is loaded.
        if (attachSkin(customResourceBytes(CustomResource::SkinKitLibrary), folder.skinFile()) == 0)
            (void)applySkinSheet(folder.skinFile());
        break;
    case ProgramFolder::SkinKit::Refused:
        (void)applySkinSheet(folder.skinFile());
        break;
    case ProgramFolder::SkinKit::Unavailable:
        break;
    }
}
