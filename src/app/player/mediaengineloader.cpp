/*
 * Finds, loads and checks the engine module at most once per process, keeping the outcome in one
 * function-local static Module. create() runs the load on its first call; afterwards it either
 * repeats the stored failure or asks the module's entry point for a new engine. Because `tried`
 * stops any second load, setModuleFile only has an effect before the first create(). When the
 * version symbol is missing or reports another interface version, the module counts as failed and
 * no engine is ever made from it.
 */
#include "mediaengineloader.h"

#include "mediaengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

using namespace Qt::Literals::StringLiterals;

namespace mediaengineloader {

namespace {

constexpr char16_t kModuleName[] = u"morlavi-mpv.so";

// The single load record: `tried` keeps load() from running twice, `override` replaces the folder
// search when non-empty, `failure` is the reason returned by every later create(), and `create` is
// set only once a module has passed the version check.
struct Module
{
    bool tried = false;
    QString override;
    QString failure;
    mediaengine::CreateFunction create = nullptr;
};

Module &module()
{
    static Module loaded;
    return loaded;
}

// An override wins as soon as it is non-empty; otherwise the first folder of moduleFolders() that
// holds the file is used, and an empty result means the file was found nowhere.
QString modulePath()
{
    if (!module().override.isEmpty())
        return module().override;
    for (const QString &folder : moduleFolders()) {
        const QString path = QDir(folder).filePath(QString::fromUtf16(kModuleName));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

void load()
{
    Module &m = module();
    m.tried = true;
    const QString path = modulePath();
    if (path.isEmpty()) {
        m.failure = u"找不到 %1"_s.arg(QString::fromUtf16(kModuleName));
        return;
    }
    // Never unloaded: see the header.
    auto *library = new QLibrary(path);
    if (!library->load()) {
        m.failure = library->errorString();
        delete library;
        return;
    }
    const auto version = reinterpret_cast<mediaengine::VersionFunction>(library->resolve(mediaengine::kVersionSymbol));
    const auto create = reinterpret_cast<mediaengine::CreateFunction>(library->resolve(mediaengine::kCreateSymbol));
    // A missing entry point or a version other than kInterfaceVersion leaves `create` null, so
    // this message becomes the permanent answer of create().
    if (!version || !create || version() != mediaengine::kInterfaceVersion) {
        m.failure = u"%1 不是本程序这一版本的播放组件"_s.arg(QDir::toNativeSeparators(path));
        return;
    }
    m.create = create;
}

} // namespace

QStringList moduleFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder};
#ifdef MORLAVI_MODULE_DIR_FROM_BIN
    folders.append(QDir::cleanPath(programFolder + u'/' + QString::fromUtf8(MORLAVI_MODULE_DIR_FROM_BIN)));
#endif
    return folders;
}

void setModuleFile(const QString &path)
{
    module().override = path;
}

Expected<MediaEngine *> create(QWidget *parent)
{
    // Only the first call loads. After that, create() either reuses the resolved function or
    // returns the same stored failure.
    if (!module().tried)
        load();
    if (!module().create)
        return Failure{module().failure};
    QString error;
    MediaEngine *engine = module().create(parent, &error);
    if (!engine)
        return Failure{error.isEmpty() ? u"播放组件无法初始化"_s : error};
    return engine;
}

} // namespace mediaengineloader
