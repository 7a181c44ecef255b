#include "resultrow.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A dash that would meet the dash of a separator or another dash. In the
// link it is written "%2D", the same address; in a text a word joiner
// (U+2060, never seen) keeps it apart from the next dash. The name takes
// everything before the last three pieces, so only a dash that ends it
// needs keeping apart.
enum class Field { Name, Text, Link };

void appendField(QString &line, const QString &field, Field kind)
{
    const qsizetype n = field.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = field.at(i);
        line += c;
        if (c != u'-')
            continue;
        const bool last = i + 1 == n;
        const bool meetsDash = last ? kind != Field::Link : kind != Field::Name && field.at(i + 1) == u'-';
        if (!meetsDash)
            continue;
        if (kind == Field::Link) {
            line.chop(1);
            line += u"%2D"_s;
        } else {
            line += QChar(0x2060);
        }
    }
}

} // namespace

QString ResultRow::recordLine() const
{
    QString line;
    line.reserve(name.size() + category.size() + updateTime.size() + link.size() + 16);
    appendField(line, name, Field::Name);
    line += u"--"_s;
    appendField(line, category, Field::Text);
    line += u"--"_s;
    appendField(line, updateTime, Field::Text);
    line += u"--"_s;
    appendField(line, link, Field::Link);
    return line;
}
