/*
 * Ranks probed lines and formats their figures for the line list; bestLine uses isBetter as a
 * strict order, so ties keep the earlier line.
 */
#include "linefigures.h"

using namespace Qt::Literals::StringLiterals;

namespace lines {

bool isBetter(const LineFigures &a, const LineFigures &b)
{
    if (a.measured() != b.measured())
        return a.measured();
    // Neither is measured, so neither is preferred.
    if (!a.measured())
        return false;
    if (a.height != b.height)
        return a.height > b.height;
    if (a.bytesPerSecond != b.bytesPerSecond)
        return a.bytesPerSecond > b.bytesPerSecond;
    return a.delayMs < b.delayMs;
}

qsizetype bestLine(const QList<LineFigures> &figures)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < figures.size(); ++i) {
        // Unmeasured lines are never picked, so a list of only failed or unprobed lines gives -1.
        if (figures.at(i).measured() && (best < 0 || isBetter(figures.at(i), figures.at(best))))
            best = i;
    }
    return best;
}

QString figuresText(const LineFigures &figures)
{
    if (!figures.probed)
        return {};
    if (!figures.failure.isEmpty())
        return u"失败："_s + figures.failure;
    const QString resolution = figures.height > 0 ? QString::number(figures.height) + u'p' : u"未知"_s;
    constexpr double kMegabyte = 1024.0 * 1024.0;
    // Example: 3355443 B/s is at least 1 MiB/s and shows 3.2 MB/s; 870400 B/s shows 850 KB/s.
    const QString speed = figures.bytesPerSecond >= kMegabyte
                              ? QString::number(figures.bytesPerSecond / kMegabyte, 'f', 1) + u" MB/s"_s
                              : QString::number(qRound64(figures.bytesPerSecond / 1024.0)) + u" KB/s"_s;
    return resolution + u" · "_s + QString::number(figures.delayMs) + u" ms · "_s + speed;
}

} // namespace lines
