/*
 * Names and checks sources. Type names round-trip with their list-file spellings, and addresses
 * count as valid only for http or https with a host. comparableAddress normalises addresses for
 * duplicate checks.
 */
#include "source.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace sources {

QString typeName(SourceType type)
{
    switch (type) {
    case SourceType::Form:
        return u"form"_s;
    case SourceType::Json:
        return u"json"_s;
    case SourceType::Xml:
        return u"xml"_s;
    }
    // Reached only for a value outside the enum, which gives empty text.
    return {};
}

std::optional<SourceType> typeFromName(QStringView name)
{
    if (name == u"form")
        return SourceType::Form;
    if (name == u"json")
        return SourceType::Json;
    if (name == u"xml")
        return SourceType::Xml;
    return std::nullopt;
}

bool isWebAddress(const QString &address)
{
    // Tolerant parsing accepts loose input. Afterwards only the scheme, compared in lower case,
    // and a non-empty host decide.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString sourceProblem(const Source &source)
{
    if (source.key.trimmed().isEmpty())
        return u"没有 key"_s;
    if (!isWebAddress(source.api))
        return u"地址不是 http(s) 网址：%1"_s.arg(source.api);
    // Only form sources need a template; API sources pass with any value.
    if (source.type == SourceType::Form && (source.formTemplate < 0 || source.formTemplate >= kFormTemplateCount))
        return u"模板只能是 0 到 3"_s;
    return {};
}

QString comparableAddress(const QString &address)
{
    QString text = address.trimmed();
    const qsizetype schemeEnd = text.indexOf(u"://");
    if (schemeEnd > 0) {
        qsizetype hostEnd = schemeEnd + 3;
        while (hostEnd < text.size() && text.at(hostEnd) != u'/' && text.at(hostEnd) != u'?'
               && text.at(hostEnd) != u'#')
            ++hostEnd;
        text = text.first(hostEnd).toLower() + text.sliced(hostEnd);
    }
    if (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace sources
