#pragma once

#include <QString>

class PlayList;
class QLineEdit;
class QWidget;

// Copying to the clipboard from the detail and search pages. Whatever is
// copied also shows in the copy box (Text3).
namespace copyflows {

// Puts `text` on the clipboard and into `copyBox`.
void toClipboard(QLineEdit *copyBox, const QString &text);

// A double-click (or Enter) on a play entry of `list`: copies the selected
// entry's address and says so in a message box over `parent`.
void copyPlayEntry(QWidget *parent, QLineEdit *copyBox, const PlayList *list);

} // namespace copyflows
