// Reading the favourites file and building playlist entries, on any bytes.
#include "library/favourites.h"
#include "library/playlist.h"
#include "text/textfile.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    static QTemporaryDir dir;
    {
        QFile file(favourites::filePath(dir.path()));
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(input);
    }
    const QString text = textfile::ReadTextFile(favourites::filePath(dir.path()));
    const auto rows = favourites::readFavourites(dir.path());
    // Every kept line is shown as one row; nothing is hidden.
    check(rows.has_value() == !text.isEmpty());
    if (rows) {
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        check(rows->size() == lines.size());
        // A line of four pieces or more reads back into the same line, a name
        // holding "--" included.
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (lines.at(k).count(QStringLiteral("--")) >= 3 && !lines.at(k).contains(QStringLiteral("---")))
                check(rows->at(k).recordLine() == lines.at(k));
        }
    }

    // Any four columns, kept and read back, show the same texts and link to
    // the same address (a dash in the link may come back as "%2D").
    {
        const QStringList columns = QString::fromUtf8(input.left(4096)).split(QChar(u'\x1f'));
        ResultRow hit;
        hit.name = columns.value(0);
        hit.category = columns.value(1);
        hit.updateTime = columns.value(2);
        hit.link = columns.value(3);
        const ResultRow back = favourites::rowFromRecordLine(favourites::storedForm(hit.recordLine()));
        const auto shown = [](QString text) {
            text.replace(u'\r', u' ').replace(u'\n', u' ');
            return text.remove(QChar(0x2060));
        };
        const auto address = [&shown](QString link) {
            return shown(link).replace(QStringLiteral("%2D"), QStringLiteral("-"));
        };
        check(shown(back.name) == shown(hit.name));
        check(shown(back.category) == shown(hit.category));
        check(shown(back.updateTime) == shown(hit.updateTime));
        check(address(back.link) == address(hit.link));
        check(back.recordLine() == favourites::storedForm(hit.recordLine()));
    }

    // A playlist entry is always three lines, numbered as asked, whatever
    // line breaks its label and address hold.
    const QString entry = QString::fromUtf8(input.left(4096));
    QString label = entry.section(u'$', 0, 0);
    label.replace(u'\r', u' ').replace(u'\n', u' ');
    const int number = int(size % 100000) + 1;
    const QString lines = MakeDplEntry(number, entry);
    check(lines.count(QStringLiteral("\r\n")) == 3);
    check(lines.endsWith(QStringLiteral("\r\n")));
    const QString n = QString::number(number);
    check(lines.startsWith(n + QStringLiteral("*file*")));
    check(lines.contains(QStringLiteral("\r\n") + n + QStringLiteral("*title*") + label + QStringLiteral("\r\n")));
    check(lines.endsWith(n + QStringLiteral("*played*0\r\n")));

    // A playlist's file name, whatever the title: a name of its own inside
    // "List", short enough for any file system, without control characters.
    const QString name = listFileName(entry);
    check(!name.trimmed().isEmpty());
    check(name.toUtf8().size() <= kMaxListFileNameBytes);
    check(!name.contains(u'/') && !name.contains(u'\\'));
    for (const QChar c : name)
        check(c.category() != QChar::Other_Control);
    return 0;
}
