#pragma once

#include <QByteArray>
#include <QString>

namespace sources {

// One request a source is asked with.
struct SourceRequest
{
    QString address;
    QByteArray body; // posted as a form when not empty; else a GET

    bool isPost() const { return !body.isEmpty(); }
    friend bool operator==(const SourceRequest &, const SourceRequest &) = default;
};

} // namespace sources
