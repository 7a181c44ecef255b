#pragma once

#include "text/expected.h"

#include <QMap>
#include <QString>
#include <QVariant>

// The program's settings file "morlavi.ini" beside the favourites, in INI form
// ([section] headers, key=value lines), read and written through QSettings.
// Every part of the program keeps its own section; this class knows none of
// them and only offers typed access by section and key.
//
// The file is read once, when the object is made. A damaged file (a broken
// section header, text that is not UTF-8, a folder in its place) counts as
// empty: every getter gives its fallback and notice() says why in one line.
// Changes stay in memory until save(), which writes the whole file in one
// step and reports every failure, a file marked read-only included.
//
// Values go through QSettings' INI rules: a value that holds a double quote,
// a comma or a semicolon must be written in double quotes, with \" for a
// quote inside ("--title=\"My Film\" {url}"). save() writes them so. An
// unquoted value with commas reads back as its pieces joined by ", ".
class AppSettings
{
public:
    explicit AppSettings(const QString &path);

    // programFolder + "/morlavi.ini".
    static QString filePath(const QString &programFolder);

    const QString &path() const { return m_path; }

    // Empty unless the file was damaged; then one line for the user.
    const QString &notice() const { return m_notice; }

    bool contains(const QString &section, const QString &key) const;
    QString text(const QString &section, const QString &key, const QString &fallback = {}) const;
    int integer(const QString &section, const QString &key, int fallback) const;
    bool flag(const QString &section, const QString &key, bool fallback) const;

    void setText(const QString &section, const QString &key, const QString &value);
    void setInteger(const QString &section, const QString &key, int value);
    void setFlag(const QString &section, const QString &key, bool value);
    void remove(const QString &section, const QString &key);

    // Writes every value held (those of other sections as read) to the file.
    // A damaged file is replaced by the values held.
    Expected<void> save() const;

private:
    static QString keyOf(const QString &section, const QString &key);

    QString m_path;
    QString m_notice;
    QMap<QString, QVariant> m_values;
};
