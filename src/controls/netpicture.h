#pragma once

#include "text/expected.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AniGif;
class PictureDownload;
class PropertyStore;
class QFrame;
class QLabel;
class QLineEdit;
class QTemporaryFile;

// A picture fetched from a web address, shown above a one-line caption; GIF
// pictures move. Clicks on the background, the caption and the GIF view raise
// Click; clicks on the still picture do not.
//
// The control makes two views when it starts: the GIF view "mygif" (held in
// `m_gifView`) and the still picture view "myimg". A download shows in the view
// that suits its first three bytes and hides the other one. Both views fill
// the control above the caption line, which sits on the bottom edge.
class NetPicture : public QWidget
{
    Q_OBJECT

public:
    // How the control makes its two views. Either may give nullptr; the
    // control then goes on without that view.
    struct ViewMakers
    {
        std::function<AniGif *(QWidget *parent)> gifView;
        std::function<QLabel *(QWidget *parent)> pictureView;
    };
    static ViewMakers defaultViewMakers();

    explicit NetPicture(QWidget *parent = nullptr);
    explicit NetPicture(const ViewMakers &makers, QWidget *parent = nullptr);
    ~NetPicture() override;

    // Starts fetching the picture at the address and returns at once. A
    // download still running is cancelled. When the download fails or brings
    // no picture, the still picture view comes back with what it showed.
    // The picture is decoded off the window's thread; pictureShown() tells
    // when it is on screen.
    void setPictureURL(const QString &pictureUrl);

    // Loads a local picture file into the still picture view at once, without
    // changing which view is shown. On failure the view keeps its picture.
    Expected<void> setDefaultPicture(const QString &picturePath);

    // The caption line ("标题").
    QString Text() const;
    void setText(const QString &caption);

    // A stored text with no visible effect ("存储的内容").
    QString TextURL() const;
    void setTextURL(const QString &storedText);

    // The host's property store that setText and setTextURL report changes
    // to; nullptr for none. The store must outlive the control or be taken
    // away before it goes.
    void setPropertyStore(PropertyStore *store) { m_store = store; }
    void readProperties(const PropertyStore &store);
    void writeProperties(PropertyStore &store) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void Click();
    // A download has ended and its outcome is on screen: `isGif` tells
    // whether the GIF view is the one shown.
    void pictureShown(bool isGif);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startViews(const ViewMakers &makers);
    void layoutChildren();
    void onReadingFinished(bool ok);
    bool showGif(const QString &path);
    void showStill(quint64 run, const QImage &image);
    void markChanged(const QString &key);

    QLabel *m_caption;
    QLineEdit *m_storedText;
    QLabel *m_outsideImage;
    QFrame *m_outsideShape;
    QPointer<AniGif> m_gifView;
    QPointer<QLabel> m_pictureView;
    PictureDownload *m_reading;
    PropertyStore *m_store = nullptr;
    // The downloaded file of the picture each view holds, kept while that
    // picture can still be shown.
    std::unique_ptr<QTemporaryFile> m_gifFile;
    std::unique_ptr<QTemporaryFile> m_pictureFile;
    // The download whose picture is being decoded, and which decode counts.
    std::unique_ptr<QTemporaryFile> m_pendingFile;
    quint64 m_decodeRun = 0;
};
