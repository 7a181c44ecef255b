#include "startup.h"

#include "app/desktop/msgbox.h"
#include "app/desktop/skinkit.h"
#include "frmabout.h"
#include "frmmain.h"
#include "proxysettingspage.h"

#include "library/datalocation.h"
#include "net/network.h"
#include "net/proxysetting.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

void setUpProcess()
{
    platform::returnBigBlocksToSystem();
    platform::shareHeapsBetweenThreads();
    // Before any thread reads the environment: players asking the playlist
    // server never go through a proxy.
    net::keepLoopbackDirect();
}

QString prepareDataFolder(const QString &programFolder)
{
    const DataLocation location = DataLocation::choose(programFolder);
    if (location.folder.isEmpty()) {
        FrmAbout::setDataFolder(QString());
        MsgBox::show(nullptr,
                     u"程序目录和用户数据目录都无法写入，收藏夹、播放列表和设置将无法保存。\r\n程序目录："_s
                         + programFolder,
                     u"系统提示"_s, MsgBox::Icon::Warning);
        net::applyProxySetting({});
        return programFolder;
    }
    FrmAbout::setDataFolder(location.folder);
    const QString settingsFile = ProxySettingsPage::settingsFile(location.folder);
    const QSettings settings(settingsFile, QSettings::IniFormat);
    const Expected<net::ProxySetting> proxy = net::proxySettingFrom(net::readProxyFields(settings));
    if (proxy) {
        net::applyProxySetting(proxy.value());
    } else {
        // Never the system's proxy in place of one the user named: said
        // once, then a direct connection until the setting is mended.
        net::applyProxySetting({net::ProxySetting::Kind::None, {}, 0});
        MsgBox::show(
            nullptr,
            u"设置文件 %1 中的代理设置无效：%2。\r\n本次直接连接，不使用代理；可在“设置”中重新选择代理。"_s.arg(
                QDir::toNativeSeparators(settingsFile), proxy.error().reason),
            u"系统提示"_s, MsgBox::Icon::Warning);
    }
    return location.folder;
}

FrmMain *openMainWindow(const QString &dataFolder)
{
    // Closing the main window frees it, and with it whatever it still has
    // running.
    // On an everyday start the skin is already in the folder: attached before
    // the window is made, it styles each widget once instead of restyling
    // every widget already made.
    const ProgramFolder folder(dataFolder);
    const bool early = QFileInfo(folder.skinFile()).isFile();
    if (early)
        applyFolderSkin(folder);
    auto *window = new FrmMain(dataFolder);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->load(early ? FrmMain::Skin::AlreadyAttached : FrmMain::Skin::Attach);
    return window;
}

int runMorlavi(int argc, char *argv[])
{
    setUpProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Morlavi"_s);

    const QString dataFolder = prepareDataFolder(QCoreApplication::applicationDirPath());
    // The process's one access manager, made once the proxy setting is
    // applied; every window fetches through it.
    const net::Network network;
    // The program ends when its last window is closed.
    QPointer<FrmMain> window = openMainWindow(dataFolder);
    const int code = app.exec();
    delete window.data();
    delete FrmAbout::instance();
    return code;
}
