#include "netpicture.h"

#include "anigif.h"
#include "picturedownload.h"
#include "picturefile.h"
#include "propertystore.h"
#include "twips.h"

#include <QFile>
#include <QFrame>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDefaultWidth = 2970;
constexpr int kDefaultHeight = 2460;
// Between the picture and the caption line.
constexpr int kCaptionGap = 60;

// The fixed elements of the control. Text1, Image1 and Shape1 lie outside
// the default area.
constexpr TwipRect kLabel1{0, 1320, 2055, 255};
constexpr TwipRect kText1{3120, 5880, 4815, 375};
constexpr TwipRect kImage1{6480, 1920, 2340, 1455};
constexpr TwipRect kShape1{6360, 4680, 855, 615};

const QColor kBackground(255, 255, 255);
const QColor kCaptionColour(128, 128, 128);

bool isLeftRelease(const QEvent *event, const QWidget *widget)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    return mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint());
}

bool isMouseButtonEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

} // namespace

NetPicture::ViewMakers NetPicture::defaultViewMakers()
{
    return {
        [](QWidget *parent) { return AniGif::create(parent); },
        [](QWidget *parent) { return new QLabel(parent); },
    };
}

NetPicture::NetPicture(QWidget *parent) : NetPicture(defaultViewMakers(), parent) {}

NetPicture::NetPicture(const ViewMakers &makers, QWidget *parent)
    : QWidget(parent), m_caption(new QLabel(this)), m_storedText(new QLineEdit(this)), m_outsideImage(new QLabel(this)),
      m_outsideShape(new QFrame(this)), m_reading(new PictureDownload(u"Reading"_s, this))
{
    QPalette background = palette();
    background.setColor(QPalette::Window, kBackground);
    setPalette(background);
    setAutoFillBackground(true);

    m_caption->setObjectName(u"Label1"_s);
    m_caption->setGeometry(kLabel1.toPixels());
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette caption = m_caption->palette();
    caption.setColor(QPalette::WindowText, kCaptionColour);
    m_caption->setPalette(caption);
    m_caption->setAutoFillBackground(false);
    m_caption->installEventFilter(this);

    m_storedText->setObjectName(u"Text1"_s);
    m_storedText->setGeometry(kText1.toPixels());
    m_storedText->setMaxLength(std::numeric_limits<int>::max());

    m_outsideImage->setObjectName(u"Image1"_s);
    m_outsideImage->setGeometry(kImage1.toPixels());
    m_outsideImage->setScaledContents(true);
    m_outsideImage->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_outsideImage->installEventFilter(this);

    m_outsideShape->setObjectName(u"Shape1"_s);
    m_outsideShape->setGeometry(kShape1.toPixels());
    m_outsideShape->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette outline = m_outsideShape->palette();
    outline.setColor(QPalette::WindowText, outline.color(QPalette::Highlight));
    m_outsideShape->setPalette(outline);

    connect(m_reading, &PictureDownload::finished, this, &NetPicture::onReadingFinished);

    resize(sizeHint());
    startViews(makers);
    layoutChildren();
}

NetPicture::~NetPicture()
{
    // No late completion may reach a half-destroyed control.
    m_reading->disconnect(this);
    m_reading->cancel();
}

QSize NetPicture::sizeHint() const
{
    return {twipsToPixels(kDefaultWidth), twipsToPixels(kDefaultHeight)};
}

void NetPicture::startViews(const ViewMakers &makers)
{
    if (makers.gifView)
        m_gifView = makers.gifView(this);
    if (m_gifView) {
        m_gifView->setObjectName(u"mygif"_s);
        m_gifView->hide();
        m_gifView->move(0, 0);
        m_gifView->setSynchronized(false);
        m_gifView->setStretch(AniGif::StretchMode::Fill);
        m_gifView->setTransparent(false);
        m_gifView->setBackColor(kBackground);
        connect(m_gifView, &AniGif::clicked, this, &NetPicture::Click);
    }

    if (makers.pictureView)
        m_pictureView = makers.pictureView(this);
    if (m_pictureView) {
        m_pictureView->setObjectName(u"myimg"_s);
        m_pictureView->setScaledContents(true);
        m_pictureView->show();
        // Its clicks raise nothing, and do not reach the background either.
        m_pictureView->installEventFilter(this);
    }
    // (The picture view would start with the placeholder bitmap 101; the
    // program has none, so it stays empty until the first download.)
}

void NetPicture::layoutChildren()
{
    const int viewHeight = height() - m_caption->height() - twipsToPixels(kCaptionGap);
    // Too low for a picture: the views keep their last size.
    if (viewHeight >= 0) {
        const QRect area(0, 0, width(), viewHeight);
        if (m_pictureView)
            m_pictureView->setGeometry(area);
        if (m_gifView)
            m_gifView->setGeometry(area);
    }
    m_caption->setGeometry(m_caption->x(), height() - m_caption->height(), width(), m_caption->height());
}

void NetPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void NetPicture::setPictureURL(const QString &pictureUrl)
{
    // A download still under way, or a picture still being decoded, is given
    // up for the new one.
    ++m_decodeRun;
    m_pendingFile.reset();
    m_reading->start(pictureUrl);
}

void NetPicture::onReadingFinished(bool)
{
    // Empty when the download failed.
    std::unique_ptr<QTemporaryFile> file = m_reading->takeFile();
    QString path;
    QByteArray head;
    if (file) {
        path = file->fileName();
        QFile reader(path);
        if (reader.open(QIODevice::ReadOnly))
            head = reader.read(3);
    }

    // The first three bytes decide, whatever the address or the server said.
    if (pictures::startsLikeGif(head) && showGif(path)) {
        ++m_decodeRun;
        m_pendingFile.reset();
        m_gifFile = std::move(file);
        Q_EMIT pictureShown(true);
        return;
    }

    // Anything else, a failed download too, goes to the still picture view,
    // which keeps its picture when this one cannot be loaded. The picture is
    // decoded off the window's thread.
    const quint64 run = ++m_decodeRun;
    if (!file || !m_pictureView) {
        showStill(run, {});
        return;
    }
    m_pendingFile = std::move(file);
    auto *watcher = new QFutureWatcher<Expected<QImage>>(this);
    connect(watcher, &QFutureWatcher<Expected<QImage>>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        Expected<QImage> image = Failure{QString()};
        try {
            image = watcher->result();
        } catch (...) {
        }
        showStill(run, image ? image.value() : QImage());
    });
    watcher->setFuture(QtConcurrent::run(pictures::loadPictureFile, path));
}

void NetPicture::showStill(quint64 run, const QImage &image)
{
    if (run != m_decodeRun)
        return; // a newer picture is on its way
    if (!image.isNull() && m_pictureView) {
        m_pictureView->setPixmap(QPixmap::fromImage(image));
        m_pictureFile = std::move(m_pendingFile);
    }
    m_pendingFile.reset();
    if (m_gifView)
        m_gifView->hide();
    m_gifFile.reset();
    if (m_pictureView)
        m_pictureView->show();
    Q_EMIT pictureShown(false);
}

bool NetPicture::showGif(const QString &path)
{
    // Without a GIF view, or when the GIF cannot be read, the still view takes it.
    if (!m_gifView || !m_gifView->ReadGif2(path))
        return false;
    m_gifView->show();
    if (m_pictureView)
        m_pictureView->hide();
    return true;
}

Expected<void> NetPicture::setDefaultPicture(const QString &picturePath)
{
    if (!m_pictureView)
        return Failure{u"没有图片框"_s};
    auto image = pictures::loadPictureFile(picturePath);
    if (!image)
        return image.error();
    m_pictureView->setPixmap(QPixmap::fromImage(image.value()));
    m_pictureFile.reset();
    return {};
}

QString NetPicture::Text() const
{
    return m_caption->text();
}

void NetPicture::setText(const QString &caption)
{
    m_caption->setText(caption);
    markChanged(u"Text"_s);
}

QString NetPicture::TextURL() const
{
    return m_storedText->text();
}

void NetPicture::setTextURL(const QString &storedText)
{
    m_storedText->setText(storedText);
    markChanged(u"TextURL"_s);
}

void NetPicture::markChanged(const QString &key)
{
    if (m_store)
        m_store->markChanged(key);
}

void NetPicture::readProperties(const PropertyStore &store)
{
    m_caption->setText(store.readProperty(u"Text"_s, QString()));
    m_storedText->setText(store.readProperty(u"TextURL"_s, QString()));
}

void NetPicture::writeProperties(PropertyStore &store) const
{
    // Empty defaults: with any other, a text equal to it would not be stored
    // and would come back empty.
    store.writeProperty(u"Text"_s, Text(), QString());
    store.writeProperty(u"TextURL"_s, TextURL(), QString());
}

void NetPicture::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void NetPicture::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (isLeftRelease(event, this))
        Q_EMIT Click();
}

bool NetPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (!isMouseButtonEvent(event))
        return QWidget::eventFilter(watched, event);
    if (watched == m_caption || watched == m_outsideImage) {
        if (isLeftRelease(event, static_cast<QWidget *>(watched)))
            Q_EMIT Click();
        return true;
    }
    if (watched == m_pictureView)
        return true;
    return QWidget::eventFilter(watched, event);
}
