// BytesToText and the reading of text files on any bytes.
#include "text/charset.h"
#include "text/textfile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));

    const Expected<QString> utf8 = BytesToText(input, QStringLiteral("UTF-8"));
    check(utf8.has_value());
    check(input.isEmpty() == utf8.value().isEmpty() || input.startsWith("\xEF\xBB\xBF"));
    // Valid UTF-8 comes back unchanged.
    if (QString::fromUtf8(input).toUtf8() == input && !input.startsWith("\xEF\xBB\xBF"))
        check(utf8.value() == QString::fromUtf8(input));
    check(BytesToText(input, QStringLiteral("GB18030")).has_value());

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("histoy.dat"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(input);
    }
    const QString text = textfile::ReadTextFile(path);
    // Lines are joined by CR LF: no CR stands alone in the result.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r')
            check(i + 1 < text.size() && text.at(i + 1) == u'\n');
    }

    // Writing a line and reading it back gives the same line.
    QString line = QString::fromUtf8(input);
    line.remove(u'\r');
    line.remove(QChar(0xFEFF));
    if (line.toUtf8() == input || !line.contains(QChar(0xFFFD))) {
        check(textfile::WriteTextFile(path, line, textfile::Replace).has_value());
        check(textfile::ReadTextFile(path) == line);
    }
    return 0;
}
