#include "copying.h"

using namespace Qt::Literals::StringLiterals;

namespace copying {

std::optional<QString> playEntryAddress(const QString &line)
{
    const qsizetype first = line.indexOf(u'$');
    if (first < 0)
        return std::nullopt;
    const qsizetype second = line.indexOf(u'$', first + 1);
    const qsizetype start = first + 1;
    return line.sliced(start, (second < 0 ? line.size() : second) - start);
}

QString updateCaption(const QString &noticeUrl)
{
    return u"[双击复制地址] 更新地址:"_s + noticeUrl;
}

} // namespace copying
