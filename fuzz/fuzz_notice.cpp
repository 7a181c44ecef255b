// The notice page on any bytes: version and address are the first two
// "---" pieces of the title, exactly as written, or nothing is announced.
#include "net/notice.h"
#include "text/charset.h"
#include "text/getbetween.h"

#include <QString>
#include <QStringList>

#include "fuzzcheck.h"

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    // The window decodes the page this way before it reads the notice.
    const Expected<QString> decoded = BytesToText(input, u"UTF-8"_s);
    check(decoded.has_value());
    const QString &page = decoded.value();
    const Notice notice = parseNotice(page);

    const QString title = GetBetween(page, u"<title>", u"</title>");
    const QStringList pieces = title.split(u"---"_s);
    if (pieces.at(0).isEmpty()) {
        // No version: nothing at all is announced.
        check(notice == Notice{});
        return 0;
    }
    check(notice.version == pieces.at(0));
    check(notice.url == pieces.value(1));
    check(title.startsWith(notice.version));
    check(!notice.version.contains(u"---"_s) && !notice.url.contains(u"---"_s));
    check(!notice.version.contains(u"</title>"_s) && !notice.url.contains(u"</title>"_s));
    if (!notice.url.isEmpty())
        check(title.sliced(notice.version.size()).startsWith(u"---"_s + notice.url));

    QString text = GetBetween(page, u"<a>", u"</a>");
    check(page.contains(text));
    text.replace(u"<p>"_s, QString());
    check(notice.text == text);
    return 0;
}
