#pragma once

#include "app/windows/frmmain.h"

#include <QSignalSpy>
#include <QTest>

// A main window for `folder` after its Load event: shown, exposed and with its
// notice check ended. Nothing when it does not get there.
inline FrmMain *loadedWindow(const QString &folder)
{
    auto *window = new FrmMain(folder);
    QSignalSpy notice(window, &FrmMain::noticeCheckFinished);
    window->load();
    if (!QTest::qWaitForWindowExposed(window) || (notice.isEmpty() && !notice.wait(10000))) {
        delete window;
        return nullptr;
    }
    return window;
}
