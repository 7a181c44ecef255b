#include "frmabout.h"

#include "app/desktop/look.h"
#include "app/widgets/autosizelabel.h"
#include "app/widgets/picturebox.h"
#include "controls/picturefile.h"
#include "controls/twips.h"
#include "text/plaintext.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window as drawn, in twips; the first line is its inner area. The
// headings' rooms hold a line of Noto Sans CJK, centred where they were drawn.
constexpr Placement kLayout[] = {
    {"FrmAbout", {0, 0, 6330, 4680}},     {"Label1", {480, 90, 1995, 345}},         {"Label2", {3840, 90, 1995, 345}},
    {"Image1", {240, 600, 2610, 2865}},   {"Image2", {3600, 600, 2610, 2865}},      {"Label3", {360, 3720, 5580, 180}},
    {"Command1", {4920, 4200, 975, 375}}, {"dataLocation", {360, 4275, 4440, 210}},
};

QPointer<FrmAbout> g_about;
QString g_dataFolder;

PictureBox *picture(const char *name, const QString &resource, QWidget *parent)
{
    auto *box = new PictureBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // On a screen with more than one pixel per point, the picture drawn at
    // twice the size, so it stays sharp.
    const bool sharp = parent->devicePixelRatioF() > 1.0;
    QString path = resource;
    if (sharp)
        path.insert(path.lastIndexOf(u'.'), u"@2x"_s);
    // The same limits as every other picture the program shows.
    QImage image = pictures::loadPictureFile(path).value_or(QImage());
    image.setDevicePixelRatio(sharp ? 2.0 : 1.0);
    box->setPicture(image);
    return box;
}

} // namespace

FrmAbout *FrmAbout::showAbout()
{
    if (!g_about) {
        g_about = new FrmAbout;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            g_about->move(screen->availableGeometry().center() - g_about->rect().center());
    }
    g_about->show();
    g_about->raise();
    g_about->activateWindow();
    return g_about;
}

FrmAbout *FrmAbout::instance()
{
    return g_about;
}

void FrmAbout::setDataFolder(const QString &folder)
{
    g_dataFolder = QDir::toNativeSeparators(folder);
}

FrmAbout::FrmAbout()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    look::initResources();
    setObjectName(u"FrmAbout"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"关于"_s);
    setWindowIcon(look::programIcon());
    setFont(look::songTi(look::kBasePoints));

    look::fixedBlueLabel("Label1", u"每天扫码领红包"_s, this)->setFont(look::songTi(look::kHeadingPoints));
    look::fixedBlueLabel("Label2", u"支付宝扫码赞助"_s, this)->setFont(look::songTi(look::kHeadingPoints));
    // Picture 1 has exactly the size of its frame; picture 2 is larger and
    // is stretched to fill its frame.
    picture("Image1", u":/images/about1.png"_s, this);
    picture("Image2", u":/images/about2.png"_s, this);
    AutoSizeLabel *note =
        look::blueLabel("Label3", u"说明：如果你有什么好的建议可以留言给我们，我们会积极采纳的哟！"_s, this);
    note->setAutoFillBackground(true);

    auto *ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"Command1"_s);
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    auto *location = new QLabel(this);
    location->setObjectName(u"dataLocation"_s);
    location->setTextFormat(Qt::PlainText);

    applyLayout(this, kLayout);
    look::fitLabels(this);

    // A long path is shortened in its middle to the label's width; the tip
    // shows it whole.
    const QString text = u"数据位置: "_s + (g_dataFolder.isEmpty() ? u"（无法写入）"_s : g_dataFolder);
    location->setText(location->fontMetrics().elidedText(text, Qt::ElideMiddle, location->width()));
    location->setToolTip(text::shownAsWritten(text));
}

FrmAbout::~FrmAbout() = default;
