/*
 * Checks the charset name first, so an unknown name is a Failure even for empty bytes; otherwise
 * one stateless decoder call turns the whole array into text.
 */
#include "charset.h"

#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

Expected<QString> BytesToText(const QByteArray &bytes, const QString &charset)
{
    const QByteArray name = charset.toLatin1();
    QStringDecoder decoder(name.isEmpty() || name.contains(char(0)) ? "\x01" : name.constData(),
                           QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return Failure{u"未知的字符集: "_s + charset};
    if (bytes.isEmpty())
        return QString();
    return QString(decoder(bytes));
}
