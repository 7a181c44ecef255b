/*
 * Builds the single About window: two headings, two pictures from the program's resources, a note
 * and a close button, each placed from a twips table and then fitted. `showAbout` makes the window
 * on its first call, centred on the primary screen, and afterwards only brings it forward.
 * `g_about` is a `QPointer`, and the window deletes itself on closing, so the pointer becomes null
 * and the next call builds a new window.
 */
#include "frmabout.h"

#include "autosizelabel.h"
#include "controls/picturefile.h"
#include "controls/twips.h"
#include "look.h"
#include "picturebox.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window as drawn, in twips; the first line is its inner area.
constexpr Placement kLayout[] = {
    {"FrmAbout", {0, 0, 6330, 4680}},     {"Label1", {480, 120, 1995, 285}},   {"Label2", {3840, 120, 1995, 285}},
    {"Image1", {240, 600, 2610, 2865}},   {"Image2", {3600, 600, 2610, 2865}}, {"Label3", {360, 3720, 5580, 180}},
    {"Command1", {4920, 4200, 975, 375}},
};

QPointer<FrmAbout> g_about;

PictureBox *picture(const char *name, const QString &resource, QWidget *parent)
{
    auto *box = new PictureBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The same limits as every other picture the program shows.
    box->setPicture(pictures::loadPictureFile(resource).value_or(QImage()));
    return box;
}

} // namespace

FrmAbout *FrmAbout::showAbout()
{
    if (!g_about) {
        g_about = new FrmAbout;
        // Centring happens only when the window is created; an open window keeps wherever it was
        // moved. With no primary screen the window keeps its default position.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            g_about->move(screen->availableGeometry().center() - g_about->rect().center());
    }
    g_about->show();
    g_about->raise();
    g_about->activateWindow();
    // The same pointer is returned on every call while the window stays open, so callers can use
    // it until it is closed.
    return g_about;
}

FrmAbout *FrmAbout::instance()
{
    // This is null before the first `showAbout` and after the window has closed.
    return g_about;
}

FrmAbout::FrmAbout()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    look::initResources();
    setObjectName(u"FrmAbout"_s);
    // Deleting on close is what clears `g_about`.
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

    // `kLayout` uses the object names given above, so every named child exists before the
    // placement is applied; labels are fitted after their positions are set.
    applyLayout(this, kLayout);
    look::fitLabels(this);
}

FrmAbout::~FrmAbout() = default;
