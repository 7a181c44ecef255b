#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

// Reading the loosely typed values of API answers.
namespace sources {

// A text field: a string trimmed, a number as written without a fraction
// where it has none, anything else empty.
QString textValue(const QJsonValue &value);

// A count such as "pagecount", from a number or a string of digits, clamped
// to 0..INT_MAX; 0 for anything else.
int countValue(const QJsonValue &value);
int countText(QStringView text);

} // namespace sources
