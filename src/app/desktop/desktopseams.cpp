/*
 * Routes file picking and address opening through replaceable function objects. When none is set,
 * it falls back to Qt's file dialogs and QDesktopServices. Each hook is a function-local static,
 * so it exists on first use whatever the order of static initialisation.
 */
#include "desktopseams.h"

#include <QDesktopServices>
#include <QFileDialog>

#include <utility>

namespace desktop {

namespace {

FilePicker &currentPicker()
{
    static FilePicker picker;
    return picker;
}

UrlOpener &currentOpener()
{
    static UrlOpener opener;
    return opener;
}

} // namespace

QString pickFile(QWidget *parent, Pick pick, const QString &caption, const QString &suggested, const QString &filter)
{
    if (const FilePicker &picker = currentPicker())
        return picker(parent, pick, caption, suggested, filter);
    return pick == Pick::Save ? QFileDialog::getSaveFileName(parent, caption, suggested, filter)
                              : QFileDialog::getOpenFileName(parent, caption, suggested, filter);
}

bool openUrl(const QUrl &url)
{
    if (const UrlOpener &opener = currentOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

FilePicker setFilePicker(FilePicker picker)
{
    // std::exchange hands back the function that was in place, so a test can put it back
    // afterwards.
    return std::exchange(currentPicker(), std::move(picker));
}

UrlOpener setUrlOpener(UrlOpener opener)
{
    return std::exchange(currentOpener(), std::move(opener));
}

} // namespace desktop
