/*
 * Places the controls of a layout table, turning each twip rectangle into pixels.
 */
#include "twips.h"

#include <QString>
#include <QWidget>

void applyLayout(QWidget *root, std::span<const Placement> table)
{
    for (const Placement &place : table) {
        const QString name = QString::fromLatin1(place.name);
        // A line naming the root fixes only its size; the other lines are looked up by name
        // beneath it.
        if (root->objectName() == name) {
            root->setFixedSize(place.rect.toPixels().size());
            continue;
        }
        QWidget *control = root->findChild<QWidget *>(name);
        Q_ASSERT_X(control, "applyLayout", place.name);
        if (control)
            control->setGeometry(place.rect.toPixels());
    }
}
