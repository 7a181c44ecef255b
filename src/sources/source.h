#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A site the global search asks: one of the four built-in engines, another
// site with the same HTML search form, or a site's collection API in its JSON
// or XML dialect. A list of them, in search order, is what the user manages.
namespace sources {

enum class SourceType {
    Form, // the HTML search form, cut by the page layout of engine `formTemplate`
    Json, // the collection API, JSON dialect
    Xml,  // the collection API, XML dialect
};

struct Source
{
    QString key;  // unique within a list
    QString name; // what the user calls it
    SourceType type = SourceType::Form;
    int formTemplate = 0; // 0 to 3, for form sources only
    QString api;          // form: "http://" + host; API: the address the parameters go to
    bool enabled = true;

    friend bool operator==(const Source &, const Source &) = default;
};

inline constexpr int kFormTemplateCount = 4;

// "form", "json", "xml".
QString typeName(SourceType type);
// The type of a name as written in a list file (exact, lower case).
std::optional<SourceType> typeFromName(QStringView name);

// True for an http or https address with a host: the only addresses a source
// may have.
bool isWebAddress(const QString &address);

// Why the source cannot be used as written; empty when it can. Checks the
// key, the address, and the template of a form source.
QString sourceProblem(const Source &source);

// The same address written the same way: scheme and host in lower case, one
// trailing slash ignored. Two sources with equal forms are duplicates.
QString comparableAddress(const QString &address);

} // namespace sources
