#pragma once

#include <QByteArray>
#include <QFunctionPointer>
#include <QLibrary>
#include <QString>
#include <QTemporaryDir>

// A plug-in library loaded from exactly the bytes the caller holds (and has
// checked). They are written into a folder made for this load that only this
// user may enter (mode 0700), read back, and loaded from there, so that nobody
// can swap the file between the check and the load. The folder is removed
// with this object; the library stays loaded for the rest of the run, since
// code of it may still be in use.
class PrivateLibrary
{
public:
    // `fileName` names the copy in the private folder.
    PrivateLibrary(const QByteArray &bytes, const QString &fileName);
    PrivateLibrary(const PrivateLibrary &) = delete;
    PrivateLibrary &operator=(const PrivateLibrary &) = delete;

    bool isLoaded() const { return m_loaded; }
    // The copy that was loaded; empty when none was.
    QString filePath() const { return m_loaded ? m_library.fileName() : QString(); }
    // The private folder, while this object lives.
    QString folderPath() const { return m_folder.path(); }
    // Why nothing was loaded.
    QString errorString() const { return m_error; }

    // The named symbol of the loaded library; null when it has none or none
    // was loaded.
    QFunctionPointer resolve(const char *symbol);

private:
    QTemporaryDir m_folder;
    QLibrary m_library;
    QString m_error;
    bool m_loaded = false;
};
