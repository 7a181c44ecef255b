/*
 * Cuts the version and address out of the page title by splitting it on "---", and takes the text
 * from between the first "<a>" and "</a>".
 */
#include "notice.h"

#include "text/getbetween.h"

using namespace Qt::Literals::StringLiterals;

Notice parseNotice(QStringView page)
{
    static constexpr QStringView separator = u"---";
    const QStringView title = getBetweenView(page, u"<title>", u"</title>");

    const qsizetype firstCut = title.indexOf(separator);
    Notice notice;
    notice.version = (firstCut < 0 ? title : title.first(firstCut)).toString();
    // A title such as "---x" has an empty first piece, so the function returns before the text is
    // read and every field stays empty.
    if (notice.version.isEmpty())
        return {};
    if (firstCut >= 0) {
        const QStringView rest = title.sliced(firstCut + separator.size());
        const qsizetype secondCut = rest.indexOf(separator);
        notice.url = (secondCut < 0 ? rest : rest.first(secondCut)).toString();
    }
    notice.text = GetBetween(page, u"<a>", u"</a>");
    notice.text.replace(u"<p>"_s, QString());
    return notice;
}
