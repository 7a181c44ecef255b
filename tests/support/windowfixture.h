#pragma once

#include "app/windows/frmmain.h"
#include "fakemsgbox.h"
#include "loadedwindow.h"

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

// The fixture of the tests that drive a loaded main window: a program folder,
// the message boxes caught, and the window loaded on that folder. A test class
// derives from it. Its init() calls makeFolder() (or its initTestCase(), when
// the cases share one folder), writes what the folder should hold before the
// window starts, and ends with QVERIFY(loadWindow()); its cleanup() calls
// closeWindow().
class WindowFixture : public QObject
{
protected:
    // A fresh, empty program folder; the one before goes.
    bool makeFolder()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        return m_dir->isValid();
    }

    // Catches the message boxes and loads a window on the folder; what its
    // start showed is forgotten. False when the window did not load.
    bool loadWindow()
    {
        if (!m_boxes)
            m_boxes = std::make_unique<FakeMessageBoxes>();
        m_window = loadedWindow(m_dir->path());
        m_boxes->shown.clear();
        return m_window;
    }

    // Ends the window and the catching of message boxes; the folder stays
    // until the next makeFolder().
    void closeWindow()
    {
        delete m_window.data();
        m_boxes.reset();
    }

    QString path(const QString &name) const { return m_dir->filePath(name); }
    template <typename T = QWidget> T *child(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    QPointer<FrmMain> m_window;
};
