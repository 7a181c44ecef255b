#pragma once

#include <QList>
#include <QString>

// What a probe of one play line found: how soon its playlist answered, the
// picture height of its best variant and how fast its first segment came,
// or why it failed.
struct LineFigures
{
    bool probed = false; // false until the probe of the line has ended
    QString failure;     // why the line failed ("超时", "HTTP 404", ...); empty when it answered
    int height = 0;      // the best variant's picture height; 0 when the playlist does not say
    int delayMs = 0;     // from the request to the playlist's answer
    double bytesPerSecond = 0;
    qint64 segmentBytes = 0; // what the speed was measured on

    bool failed() const { return probed && !failure.isEmpty(); }
    bool measured() const { return probed && failure.isEmpty(); }
    friend bool operator==(const LineFigures &, const LineFigures &) = default;
};

namespace lines {

// Whether line `a` is to be preferred to line `b`: a measured line before one
// that failed or was not probed; among measured lines the larger picture,
// then the faster segment, then the shorter delay. False for equal lines.
bool isBetter(const LineFigures &a, const LineFigures &b);

// The place of the best measured line, the first of equals; -1 when none was
// measured.
qsizetype bestLine(const QList<LineFigures> &figures);

// The figures as the line list shows them: "1080p · 120 ms · 3.2 MB/s",
// "未知 · 80 ms · 850 KB/s", "失败：超时"; empty while not probed.
QString figuresText(const LineFigures &figures);

} // namespace lines
