#pragma once

#include "text/expected.h"

#include <QByteArray>
#include <QString>

// Decodes `bytes` in the named charset (any name the platform's converters
// know: "UTF-8", "GBK", "GB18030", "Big5"...). A byte-order mark at the start
// is dropped, and every invalid sequence becomes U+FFFD, so a bad page still
// yields its readable parts. Empty bytes give an empty text. An unknown
// charset name is a failure for the caller.
Expected<QString> BytesToText(const QByteArray &bytes, const QString &charset);
