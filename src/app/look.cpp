#include "look.h"

#include "autosizelabel.h"

#include <QPalette>
#include <QString>

using namespace Qt::Literals::StringLiterals;

// The resource files live in static libraries: naming them here keeps them
// in the program. (Outside any namespace, as the macro requires.)
static void initLibraryResources()
{
    Q_INIT_RESOURCE(core);
    Q_INIT_RESOURCE(gui);
}

namespace look {

QFont songTi(qreal points)
{
    QFont font(u"宋体"_s);
    font.setPointSizeF(points);
    return font;
}

namespace {

template <typename Label>
Label *paintBlue(Label *label, const char *name)
{
    label->setObjectName(QString::fromLatin1(name));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

AutoSizeLabel *blueLabel(const char *name, const QString &text, QWidget *parent)
{
    return paintBlue(new AutoSizeLabel(text, parent), name);
}

QLabel *fixedBlueLabel(const char *name, const QString &text, QWidget *parent)
{
    return paintBlue(new QLabel(text, parent), name);
}

void fitLabels(QWidget *root)
{
    for (AutoSizeLabel *label : root->findChildren<AutoSizeLabel *>())
        label->adjustSize();
}

void initResources()
{
    initLibraryResources();
}

} // namespace look
