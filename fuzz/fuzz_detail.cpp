// The four detail parsers with their entry cutting, on any page.
#include "sources/form/detailparsers.h"
#include "text/getbetween.h"

#include <QString>

#include "fuzzcheck.h"

namespace {

qsizetype countOf(QStringView text, QStringView marker)
{
    qsizetype n = 0;
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + marker.size()))
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));
    for (int engine = 0; engine < 4; ++engine) {
        const DetailPage detail = parseDetailPage(engine, page);
        // Every field is a piece of the page.
        check(detail.posterUrl.isEmpty() || page.contains(detail.posterUrl));
        check(detail.synopsis.isEmpty() || page.contains(detail.synopsis));
        for (const QString &entry : detail.source1)
            check(entry.isEmpty() || page.contains(entry));
        for (const QString &entry : detail.source2)
            check(entry.isEmpty() || page.contains(entry));
    }
    // Engine 0: one entry per "value=" of the block, up to the cap.
    const DetailPage zero = parseDetailPage0(page);
    const qsizetype values = countOf(getBetweenView(page, u"<!--前yjyun-->", u"<!--后yjyun-->"), u"value=");
    check(zero.source1.size() == qMin(values, kMaxEntriesPerSource));
    check(!(values > kMaxEntriesPerSource) || zero.truncated);
    // Engines 1 to 3: one entry per check box of the block, up to the cap.
    const DetailPage one = parseDetailPage1(page);
    const qsizetype boxes = countOf(getBetweenView(page, u"ckm3u8</span>", u"</ul>"), u"<input type=");
    check(one.source2.size() == qMin(boxes, kMaxEntriesPerSource));
    check(!(boxes > kMaxEntriesPerSource) || one.truncated);
    return 0;
}
