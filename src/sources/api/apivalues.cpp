/*
 * Reads the values of JSON API answers. jsonAnswerObject accepts a body only as an object with
 * "list" or "code"; textValue gives strings trimmed and numbers as digits; prefixedTextValue puts
 * a prefix before such a text, used for ids; countValue and countText clamp a number given as a
 * number or a string into 0 to INT_MAX.
 */
#include "apivalues.h"

#include <QJsonDocument>
#include <QtGlobal>

#include <climits>
#include <cmath>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace sources {

std::optional<QJsonObject> jsonAnswerObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject top = document.object();
    // Other JSON objects, such as an error object without either key, count as not an answer.
    if (!top.contains(u"list"_s) && !top.contains(u"code"_s))
        return std::nullopt;
    return top;
}

namespace {

int clampCount(double number)
{
    // NaN, infinities, zero and negatives give 0; fractions are cut, so 2.9 gives 2.
    if (!std::isfinite(number) || number <= 0)
        return 0;
    if (number >= double(INT_MAX))
        return INT_MAX;
    return int(number);
}

bool isWholeNumber(double number)
{
    // Below 9.0e15 a whole double is exact and fits a qint64, so the cast loses no digit.
    return std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15;
}

template <typename Value> QString textOf(const Value &value)
{
    const QJsonValue::Type type = value.type();
    if (type == QJsonValue::String) {
        // Most texts have nothing to trim: spare them the call.
        QString text = value.toString();
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
            return std::move(text).trimmed();
        return text;
    }
    if (type == QJsonValue::Double) {
        const double number = value.toDouble();
        if (isWholeNumber(number))
            return QString::number(qint64(number));
        // Up to 17 significant digits tell any double apart: 3.5 gives "3.5".
        return QString::number(number, 'g', 17);
    }
    return {};
}

} // namespace

QString textValue(const QJsonValue &value)
{
    return textOf(value);
}

QString textValue(QJsonValueConstRef value)
{
    return textOf(value);
}

QString prefixedTextValue(const QString &prefix, QJsonValueConstRef value)
{
    if (value.type() == QJsonValue::Double && isWholeNumber(value.toDouble())) {
        // Ids are mostly numbers: their digits go straight after the prefix,
        // in one allocation.
        const qint64 number = qint64(value.toDouble());
        // Digits are written backwards from the end of the buffer, the sign last: -42 gives "42"
        // then "-42"; 24 places hold any magnitude allowed here.
        quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
        char16_t digits[24];
        qsizetype first = std::size(digits);
        do {
            digits[--first] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (number < 0)
            digits[--first] = u'-';
        const QStringView written(digits + first, digits + std::size(digits));
        QString text;
        text.reserve(prefix.size() + written.size());
        text.append(QStringView(prefix)).append(written);
        return text;
    }
    const QString text = textOf(value);
    // An empty text stays empty rather than becoming the bare prefix, so an item without an id
    // gets no link.
    return text.isEmpty() ? QString() : prefix + text;
}

int countValue(const QJsonValue &value)
{
    if (value.isDouble())
        return clampCount(value.toDouble());
    if (value.isString())
        return countText(value.toString());
    return 0;
}

int countText(QStringView text)
{
    bool ok = false;
    // Surrounding blanks are allowed: " 12 " gives 12, "1e3" gives 1000, and text that is not a
    // number gives 0.
    const double number = text.trimmed().toDouble(&ok);
    return ok ? clampCount(number) : 0;
}

} // namespace sources
