/*
 * Checks pictures against the shared limits and decodes them. loadPictureFile opens the file and
 * refuses one over kMaxFileBytes, then hands it to readPicture, which checks the header size
 * before decoding and the decoded size after. Every refusal returns a Failure with a reason
 * instead of an image.
 */
#include "picturefile.h"

#include <QFile>
#include <QImageReader>

using namespace Qt::Literals::StringLiterals;

namespace pictures {

bool startsLikeGif(QByteArrayView head)
{
    // Fewer than three bytes, such as the empty head of a failed download, is never taken for a
    // GIF.
    return head.size() >= 3 && head.first(3).compare("gif", Qt::CaseInsensitive) == 0;
}

bool isAllowedSize(const QSize &size)
{
    // A picture of 5000 by 4000 passes the side checks but has 20000000 pixels, more than
    // kMaxPixels, so it is refused.
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide && size.height() <= kMaxSide
           && qint64(size.width()) * size.height() <= kMaxPixels;
}

Expected<QImage> readPicture(QIODevice *device, const QByteArray &format)
{
    QImageReader reader(device, format);
    reader.setDecideFormatFromContent(true);
    // The size in the header is checked before anything is decoded. Readers
    // that cannot tell it in advance are held by Qt's allocation limit.
    const QSize announced = reader.size();
    if (announced.isValid() && !isAllowedSize(announced))
        return Failure{u"图片太大"_s};
    const QImage image = reader.read();
    if (image.isNull())
        return Failure{u"无法识别的图片: "_s + reader.errorString()};
    if (!isAllowedSize(image.size()))
        return Failure{u"图片太大"_s};
    return image;
}

Expected<QImage> loadPictureFile(const QString &path)
{
    if (path.isEmpty())
        return Failure{u"没有指定图片文件"_s};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{u"无法打开图片 "_s + path + u": "_s + file.errorString()};
    if (file.size() > kMaxFileBytes)
        return Failure{u"图片文件太大: "_s + path};
    auto image = readPicture(&file);
    if (!image)
        return Failure{image.error().reason + u" ("_s + path + u")"_s};
    return image;
}

} // namespace pictures
