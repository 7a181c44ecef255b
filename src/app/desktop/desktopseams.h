#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// What the window asks of the desktop besides message boxes: picking a file
// and opening an address with the system's default handler. Tests put
// function objects of their own in place of the real dialogs and handlers.
namespace desktop {

enum class Pick { Open, Save };

// Asks the user for a file; `suggested` is the file (or folder) first shown
// and `filter` a file dialog filter. Empty when the user cancelled.
using FilePicker = std::function<QString(QWidget *parent, Pick pick, const QString &caption, const QString &suggested,
                                         const QString &filter)>;
// Opens `url` with the system's default handler; false when that failed.
using UrlOpener = std::function<bool(const QUrl &url)>;

QString pickFile(QWidget *parent, Pick pick, const QString &caption, const QString &suggested, const QString &filter);
bool openUrl(const QUrl &url);

// Replace the picker or the opener; an empty function brings back the real
// one. Each returns the function that was in place.
FilePicker setFilePicker(FilePicker picker);
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace desktop
