/*
 * Reads the loosely typed values of API answers: jsonAnswerObject accepts a body only as a JSON
 * object with "list" or "code", textValue makes text from a string or number, and countValue and
 * countText make a count from a number or numeric text through clampCount.
 */
#include "apivalues.h"

#include <QJsonDocument>
#include <QtGlobal>

#include <climits>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace sources {

std::optional<QJsonObject> jsonAnswerObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject top = document.object();
    if (!top.contains(u"list"_s) && !top.contains(u"code"_s))
        return std::nullopt;
    return top;
}

namespace {

int clampCount(double number)
{
    // NaN, infinities, zero and negatives give 0; fractions are cut toward zero, so 2.9 gives 2.
    if (!std::isfinite(number) || number <= 0)
        return 0;
    if (number >= double(INT_MAX))
        return INT_MAX;
    return int(number);
}

} // namespace

QString textValue(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers below 9e15 in size, where a double is still exact, print with no exponent
        // or ".0": 12345.0 gives "12345".
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        // Other numbers keep 17 significant digits, so 1.5 gives "1.5".
        return QString::number(number, 'g', 17);
    }
    return {};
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
    // " 3.7 " gives 3 and "1e3" gives 1000; "12 pages" fails to parse and gives 0.
    const double number = text.trimmed().toDouble(&ok);
    return ok ? clampCount(number) : 0;
}

} // namespace sources
