#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>

// The sample pages in tests/fixtures, found through the path that the build
// compiles into every test (MORLAVI_FIXTURES).
namespace fixtures {

// The path of `relativePath` ("search/engine0.html") inside tests/fixtures.
inline QString path(const QString &relativePath)
{
    return QStringLiteral(MORLAVI_FIXTURES "/") + relativePath;
}

// The fixture's bytes; a missing fixture ends the test at once.
inline QByteArray bytes(const QString &relativePath)
{
    QFile file(path(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relativePath));
    return file.readAll();
}

// The fixture as text (every fixture is UTF-8).
inline QString text(const QString &relativePath)
{
    return QString::fromUtf8(bytes(relativePath));
}

// A file of the source tree outside tests/fixtures ("resources/skin/Skin.she").
inline QString sourcePath(const QString &relativePath)
{
    return QStringLiteral(MORLAVI_FIXTURES "/../../") + relativePath;
}

} // namespace fixtures
