#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/securebits.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// While alive, nobody can write the file or folder at `path`, root included,
// and nobody can make or remove anything inside a folder; the files already
// inside a folder stay writable. The write permission bits are taken away
// first. Root ignores them, so for root the file system's immutable flag
// (chattr +i) is set as well; where the file system or the container does not
// allow that flag, root's right to override permission bits is set aside for
// the calling thread instead (the code under test then runs on that thread),
// also for access(), which otherwise answers for root with every right.
// Either way the guard then tries a write itself and asks access(): isActive()
// is true only when both say no, and whyNot() says what did not work.
class ReadOnlyGuard
{
public:
    explicit ReadOnlyGuard(const QString &path) : m_path(path), m_native(QFile::encodeName(path))
    {
        m_oldPermissions = QFile::permissions(path);
        constexpr QFileDevice::Permissions writeBits =
            QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!QFile::exists(path) || !QFile::setPermissions(path, m_oldPermissions & ~writeBits)) {
            m_whyNot = "cannot take the write permission away from " + m_native;
            return;
        }
        m_permissionsTaken = true;
        if (::geteuid() == 0) {
            m_immutable = setImmutable(true);
            if (!m_immutable)
                dropOverride();
        }
        m_active = writeIsRefused();
        if (!m_active) {
            m_whyNot = "root still writes " + m_native
                       + " (neither the immutable flag nor dropping CAP_DAC_OVERRIDE took effect)";
        }
    }
    ~ReadOnlyGuard()
    {
        if (m_overrideDropped)
            setOverride(true);
        if (m_oldSecureBits >= 0)
            ::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(m_oldSecureBits), 0, 0, 0);
        if (m_immutable)
            setImmutable(false);
        if (m_permissionsTaken)
            QFile::setPermissions(m_path, m_oldPermissions);
    }
    ReadOnlyGuard(const ReadOnlyGuard &) = delete;
    ReadOnlyGuard &operator=(const ReadOnlyGuard &) = delete;

    bool isActive() const { return m_active; }
    // Why the path could not be made read-only; for QSKIP.
    const char *whyNot() const { return m_whyNot.constData(); }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(m_native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    // Without CAP_DAC_OVERRIDE in its effective set, root meets the mode bits
    // like anybody else; access() gives root back its permitted set unless the
    // "no setuid fixup" bit is set, so that bit is set while the guard lives.
    void dropOverride()
    {
        const int secureBits = ::prctl(PR_GET_SECUREBITS, 0, 0, 0, 0);
        if (secureBits < 0)
            return;
        if (!(secureBits & SECBIT_NO_SETUID_FIXUP)) {
            if (::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(secureBits | SECBIT_NO_SETUID_FIXUP), 0, 0, 0)
                != 0)
                return;
            m_oldSecureBits = secureBits;
        }
        m_overrideDropped = setOverride(false);
    }

    // Takes CAP_DAC_OVERRIDE out of the calling thread's effective set, or
    // puts it back from the permitted set.
    static bool setOverride(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        constexpr unsigned bit = 1u << CAP_DAC_OVERRIDE;
        if (on)
            data[0].effective |= bit & data[0].permitted;
        else
            data[0].effective &= ~bit;
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    // Asks access() and tries what the guard is meant to stop: opening the
    // file for writing, or making a new file in the folder.
    bool writeIsRefused() const
    {
        if (::access(m_native.constData(), W_OK) == 0)
            return false;
        if (QFileInfo(m_path).isDir()) {
            const QByteArray probe = m_native + "/.read-only-probe";
            const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                return true;
            ::close(fd);
            ::unlink(probe.constData());
            return false;
        }
        const int fd = ::open(m_native.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return true;
        ::close(fd);
        return false;
    }

    QString m_path;
    QByteArray m_native;
    QFileDevice::Permissions m_oldPermissions;
    QByteArray m_whyNot;
    bool m_permissionsTaken = false;
    bool m_immutable = false;
    bool m_overrideDropped = false;
    int m_oldSecureBits = -1; // the bits to put back, when the guard changed them
    bool m_active = false;
};
