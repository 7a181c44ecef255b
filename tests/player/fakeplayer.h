#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// A stand-in media player for the tests: a shell script that writes the
// arguments it was started with, one per line, into "args.txt" beside it.
// The list appears whole (written aside, then renamed).
class FakePlayer
{
public:
    FakePlayer(const QString &folder, const QString &name) : m_folder(folder), m_path(folder + QLatin1Char('/') + name)
    {
        QFile script(m_path);
        m_ready = script.open(QIODevice::WriteOnly)
                  && script.write("#!/bin/sh\n"
                                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                  + argsPath().toUtf8()
                                  + ".part\"\n"
                                    "mv \""
                                  + argsPath().toUtf8() + ".part\" \"" + argsPath().toUtf8() + "\"\n")
                         > 0;
        script.close();
        m_ready = m_ready && script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool isReady() const { return m_ready; }
    const QString &path() const { return m_path; }
    QString argsPath() const { return m_folder + QStringLiteral("/args.txt"); }
    bool hasRun() const { return QFile::exists(argsPath()); }

    QStringList arguments() const
    {
        QFile file(argsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    QString m_folder;
    QString m_path;
    bool m_ready = false;
};
