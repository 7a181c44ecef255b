#pragma once

#include "filebytes.h"
#include "filesizelimit.h"
#include "readonlyguard.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

// The ways the disk-fault tables make the write of a file fail, by the names
// their "place" column gives them:
//   "folder"            a folder stands in the file's place, holding a file
//                       with the old content;
//   "read-only file"    the file is there and nobody may write it;
//   "read-only folder"  nobody may write the file's folder;
//   "dev full"          the file is a link to /dev/full;
//   "size limit"        the disk fills up during the write.
// A DiskFault sets up the named one for `file`, which holds `old` (when it
// exists), and undoes it on end() or when it goes. Any other name is left to
// the test: handled() is false and nothing is touched.
class DiskFault
{
public:
    // `room`: for "size limit", how large any file of the process may grow.
    DiskFault(const QString &place, const QString &file, const QByteArray &old, qint64 room = 0) : m_guarded(file)
    {
        m_handled = true;
        if (place == QLatin1String("folder")) {
            m_guarded = file + QLatin1String("/kept.txt");
            if (QFileInfo::exists(file) && !QFile::remove(file))
                m_error = "cannot remove the file";
            else if (!QDir().mkdir(file) || !testfiles::writeBytes(m_guarded, old))
                m_error = "cannot put a folder in the file's place";
        } else if (place == QLatin1String("read-only file")) {
            guard(file);
        } else if (place == QLatin1String("read-only folder")) {
            guard(QFileInfo(file).absolutePath());
        } else if (place == QLatin1String("dev full")) {
            if (QFileInfo::exists(file) && !QFile::remove(file))
                m_error = "cannot remove the file";
            else if (!QFile::link(QLatin1String("/dev/full"), file))
                m_error = "cannot link the file to /dev/full";
        } else if (place == QLatin1String("size limit")) {
            m_limit = std::make_unique<FileSizeLimit>(rlim_t(room));
            if (!m_limit->isActive())
                m_error = "cannot limit the size of files";
        } else {
            m_handled = false;
        }
    }

    // The place is one of the names above.
    bool handled() const { return m_handled; }
    // The fault is in place (or the place is not one of the names above).
    bool isSetUp() const { return m_error.isEmpty(); }
    // Why not, for QVERIFY2.
    const char *error() const { return m_error.constData(); }
    // The machine cannot keep this writer out (see ReadOnlyGuard): the test
    // cannot run here. Why, for QSKIP; null when it can.
    const char *skipReason() const { return m_guard && !m_guard->isActive() ? m_guard->whyNot() : nullptr; }
    // The file whose old content must survive the failed write (for "dev
    // full", none survives).
    QString guarded() const { return m_guarded; }

    // Lifts the guard and the size limit, so that the test can look.
    void end()
    {
        m_guard.reset();
        m_limit.reset();
    }

private:
    void guard(const QString &path)
    {
        m_guard = std::make_unique<ReadOnlyGuard>(path);
    }

    bool m_handled = false;
    QByteArray m_error;
    QString m_guarded;
    std::unique_ptr<ReadOnlyGuard> m_guard;
    std::unique_ptr<FileSizeLimit> m_limit;
};
