/*
 * Copy helpers for the detail and search pages: every copy goes to the clipboard and into the
 * one-line copy box, and a play entry copy confirms itself in a box.
 */
#include "copyflows.h"

#include "app/desktop/msgbox.h"
#include "app/widgets/playentrylist.h"

#include "library/copying.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace copyflows {

void toClipboard(QLineEdit *copyBox, const QString &text)
{
    copyBox->setText(text);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void copyPlayEntry(QWidget *parent, QLineEdit *copyBox, const PlayList *list)
{
    const int row = list ? list->selectedRow() : -1;
    if (row < 0)
        return;
    // An entry with no address to copy is skipped silently, with no box.
    const std::optional<QString> address = copying::playEntryAddress(list->entry(row));
    if (!address)
        return;
    toClipboard(copyBox, *address);
    MsgBox::show(parent, u"复制成功"_s, u"提示"_s, MsgBox::Icon::Question);
}

} // namespace copyflows
