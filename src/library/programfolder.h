#pragma once

#include "text/expected.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <utility>

// The program's data resources of type "CUSTOM", by their numbers.
enum class CustomResource : int {
    SkinKitLibrary = 101, // the skin kit plug-in, written as SkinH.dll
    Skin = 102,           // the built-in skin, written as Skin.she
};

// The resource path of `resource` (":/CUSTOM/<number>").
QString customResourcePath(CustomResource resource);

// The folder that holds the program and its files.
class ProgramFolder
{
public:
    explicit ProgramFolder(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    // The folder's entry `name`.
    QString entry(QStringView name) const;

    QString listFolder() const { return entry(u"List"); }
    QString skinKitLibrary() const { return entry(u"SkinH.dll"); }
    QString skinFile() const { return entry(u"Skin.she"); }

    // Makes "List" and "Skin.she" when absent. An entry of either kind
    // (file or folder) counts as present and is never touched; what cannot
    // be made is done without.
    void createFirstStartEntries() const;

    // How the skin kit library in the folder stands once ensureOwnSkinKit()
    // has run.
    enum class SkinKit {
        Own,         // it holds exactly the program's own bytes: it may be loaded
        Unavailable, // the program carries no skin kit: nothing to load
        Refused,     // it is not the program's own and could not be made so: never load it
    };
    // Makes SkinH.dll hold the program's own skin kit: writes it when absent
    // and replaces a file with other bytes, in one step (the old file stays
    // whole when the write fails).
    SkinKit ensureOwnSkinKit() const;

private:
    QString m_path;
};

// The bytes of `resource`; empty when the program does not carry it.
QByteArray customResourceBytes(CustomResource resource);

// Writes `resource` to `path` byte for byte, in one step.
Expected<void> saveCustomResource(CustomResource resource, const QString &path);
