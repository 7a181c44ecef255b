#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>

class AutoSizeLabel;
class QFrame;
class QLabel;
class PlayList;
class QPushButton;
class QString;
class QWidget;

// The look the windows share.
namespace look {

inline constexpr qreal kBasePoints = 9;        // every control
inline constexpr qreal kLargePoints = 10.5;    // titles and play-source captions
inline constexpr qreal kHeadingPoints = 14.25; // headings of the about window

// "宋体" at `points`; where it is not installed, the font system falls back
// to a CJK font that is.
QFont songTi(qreal points);

// Blue text on a transparent background, sized to its text.
AutoSizeLabel *blueLabel(const char *name, const QString &text, QWidget *parent);
// The same of a fixed size.
QLabel *fixedBlueLabel(const char *name, const QString &text, QWidget *parent);

// The same in the larger size of titles and play-source captions.
AutoSizeLabel *largeBlueLabel(const char *name, const QString &text, QWidget *parent);
// The same in small print (10 pixels), for notes in narrow strips.
AutoSizeLabel *smallBlueLabel(const char *name, const QString &text, QWidget *parent);

// A push button that is never a default button: Enter in a text box presses
// nothing.
QPushButton *button(const char *name, const QString &caption, QWidget *parent);

// Moves `window` to the middle of its screen.
void centreOnScreen(QWidget *window);

// A borderless frame that holds one page of a window.
QFrame *page(const char *name, QWidget *parent);

// A list of play entries (see PlayList).
PlayList *playEntryList(const char *name, QWidget *parent);

// Fits every auto-sizing label under `root` to its text.
void fitLabels(QWidget *root);
// The same once `window` has ended its first paint (or after `latestMs`
// should no paint come). For labels of a hidden page: their fonts then need
// not be loaded before the window shows. (A label also fits itself when its
// page comes into view.)
void fitLabelsAfterFirstPaint(QWidget *root, QWidget *window, int latestMs);

// The program's icon ("morlavi.png"), from its decoded copy: reading a PNG
// asks every installed image plug-in about it, which loads them all and
// slows the start of the window.
QIcon programIcon();

// A picture stored by the build step morlavi-rawpicture; a null image when
// `path` holds none.
QImage rawPicture(const QString &path);

// Registers the pictures and data files built into the program.
void initResources();

} // namespace look
