#pragma once

#include <QRect>

#include <span>

class QWidget;

// Window layouts are kept in twips (1/1440 inch), as they were drawn: 15
// twips make one logical pixel, and Qt scales logical pixels for high-DPI
// screens.
constexpr int twipsToPixels(int twips)
{
    return (twips * 2 + 15) / 30; // rounded to the nearest pixel
}

struct TwipRect
{
    int left, top, width, height;

    constexpr QRect toPixels() const
    {
        return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
    }
};

// One line of a window's layout table: a control, by object name, and its
// place inside its container.
struct Placement
{
    const char *name;
    TwipRect rect;
};

// Gives every control of `table` found under `root` (by object name) its
// place. The table's first line may name `root` itself: it sets the size of
// its inner area.
void applyLayout(QWidget *root, std::span<const Placement> table);
