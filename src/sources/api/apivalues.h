#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

class QXmlStreamReader;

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

// An XML field may hold elements at most this many levels deep.
inline constexpr int kMaxXmlFieldDepth = 64;

// The text of the element whose start `xml` stands on, with the text of
// every element inside it, in document order; the reader then stands on the
// element's end. It is what readElementText(IncludeChildElements) gives, read
// in a loop rather than by recursion: an element nesting deeper than
// kMaxXmlFieldDepth levels stops the reader with an error, so the answer is
// none of the API's.
QString xmlElementText(QXmlStreamReader &xml);
// Reads past the element as xmlElementText does, keeping nothing.
void skipXmlElement(QXmlStreamReader &xml);

} // namespace sources
