#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// Reading the loosely typed values of API answers.
namespace sources {

// The top object of a JSON answer of the API: one that holds "list" or
// "code". Nothing for malformed JSON or any other document.
std::optional<QJsonObject> jsonAnswerObject(const QByteArray &body);

// A text field: a string trimmed, a number as written without a fraction
// where it has none, anything else empty.
QString textValue(const QJsonValue &value);
QString textValue(QJsonValueConstRef value);

// `prefix` followed by textValue(value), or empty when that is empty.
QString prefixedTextValue(const QString &prefix, QJsonValueConstRef value);

// A count such as "pagecount", from a number or a string of digits, clamped
// to 0..INT_MAX; 0 for anything else.
int countValue(const QJsonValue &value);
int countText(QStringView text);

} // namespace sources
