#pragma once

#include "source.h"
#include "text/expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Importing the site lists users already have. Four forms are read:
//  - our own list file {"version": 1, "sources": [...]};
//  - the desktop tools' array of {"key", "name", "api", "isActive", "group"};
//  - the TV-box apps' {"sites": [{"key", "name", "type", "api", "searchable"}]},
//    where type 0 is XML and 1 JSON (other types are not supported) and
//    "searchable": 0 imports the site switched off;
//  - the web aggregators' {"api_site": {"<key>": {"api", "name"}}}.
// Where a form does not say the dialect, an address holding "xml" is taken
// for XML and any other for JSON.
namespace sources {

struct ImportResult
{
    // The new sources, keys unique among all: in file order (for api_site in
    // the order of their keys, as JSON objects keep no order).
    QList<Source> sources;
    int duplicates = 0;  // skipped: the address is in the list or earlier in the file
    int unsupported = 0; // skipped: an unsupported type, no http(s) address, a bad entry
    int leftOut = 0;     // new sources that did not fit into the list (kMaxSources)

    // "导入 12 个，跳过 3 个重复，2 个不支持，5 个超出上限（最多 1000 个资源站）未导入";
    // the parts after the first only when they count something.
    QString summary() const;
};

// The sources of a list file that are new beside `existing`, as many as fit
// into a list of kMaxSources beside `existing`. A text that is none of the
// four forms is a failure with a reason.
Expected<ImportResult> importSites(const QByteArray &bytes, const QList<Source> &existing);

} // namespace sources
