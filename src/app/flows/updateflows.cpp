/*
 * Connects `FavouriteUpdates` to the search page. The button starts a check over every link in the
 * result model, and progress text goes to the label beside the button. Each changed hit is marked
 * in the model, but only while the favourites are listed. Hiding the favourites cancels the check
 * and clears every mark; showing them marks everything again from what `FavouriteUpdates` has
 * kept. Read and save failures are shown as warnings over the window, if it still exists.
 */
#include "updateflows.h"

#include "app/desktop/msgbox.h"
#include "app/widgets/resultmodel.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

UpdateFlows::UpdateFlows(FavouriteUpdates *updates, ResultModel *model, QPushButton *button, QLabel *progress,
                         QWidget *hint, QWidget *window)
    : QObject(window), m_updates(updates), m_model(model), m_button(button), m_progress(progress), m_hint(hint),
      m_window(window)
{
    m_button->hide();
    m_progress->hide();
    connect(m_button, &QPushButton::clicked, this, &UpdateFlows::check);
    connect(m_updates, &FavouriteUpdates::hitChanged, this, &UpdateFlows::mark);
    connect(m_updates, &FavouriteUpdates::progressed, this, [this](const QString &text) {
        m_progress->setText(text);
        m_progress->setToolTip(text);
        placeProgress();
    });
    connect(m_updates, &FavouriteUpdates::finished, this, [this](const Expected<void> &saved) {
        // The button is disabled while a check runs and comes back whatever the outcome.
        m_button->setEnabled(true);
        if (!saved && m_window)
            MsgBox::show(m_window, u"无法保存检查更新的记录。\r\n"_s + saved.error().reason, u"系统提示"_s,
                         MsgBox::Icon::Warning);
    });
}

void UpdateFlows::load()
{
    const Expected<void> loaded = m_updates->load();
    if (!loaded && m_window)
        MsgBox::show(m_window, u"检查更新的记录无法读取，将重新记录。\r\n"_s + loaded.error().reason, u"系统提示"_s,
                     MsgBox::Icon::Warning);
}

void UpdateFlows::setFavouritesShown(bool shown)
{
    m_shown = shown;
    m_button->setVisible(shown);
    // Leaving the favourites stops the check and resets the button and progress, so the next
    // showing starts idle.
    if (!shown) {
        m_updates->cancel();
        m_button->setEnabled(true);
        m_progress->hide();
        m_model->clearMarks();
        return;
    }
    markAll();
}

void UpdateFlows::check()
{
    if (!m_shown)
        return;
    // Each link is collected once, in row order: a link shared by several hits or rows is checked
    // once, and empty links are skipped.
    QStringList links;
    QSet<QString> seen;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        for (const ResultRow &hit : m_model->hits(row)) {
            if (!hit.link.isEmpty() && !seen.contains(hit.link)) {
                seen.insert(hit.link);
                links.append(hit.link);
            }
        }
    }
    m_button->setEnabled(false);
    m_progress->show();
    m_updates->check(links);
}

void UpdateFlows::opened(const QString &link, const DetailPage &page)
{
    const Expected<void> saved = m_updates->opened(link, page);
    if (!saved && m_window)
        MsgBox::show(m_window, u"无法保存检查更新的记录。\r\n"_s + saved.error().reason, u"系统提示"_s,
                     MsgBox::Icon::Warning);
}

void UpdateFlows::markAll()
{
    m_model->clearMarks();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        for (const ResultRow &hit : m_model->hits(row)) {
            // A link is marked when it is flagged or has a tooltip; `mark` reads both again to
            // build the model's mark.
            if (m_updates->isFlagged(hit.link) || !m_updates->toolTip(hit.link).isEmpty())
                mark(hit.link);
        }
    }
}

void UpdateFlows::mark(const QString &link)
{
    // Marks that arrive while other results are listed are dropped; `markAll` restores them the
    // next time the favourites are shown.
    if (m_shown)
        m_model->setMark(link, {m_updates->isFlagged(link), m_updates->toolTip(link)});
}

void UpdateFlows::placeProgress()
{
    // Right-aligned before the button, and clear of the hint however long
    // the hint has grown.
    const int right = m_button->x() - 6;
    // Example: with the button at x 500, `right` is 494, and a progress 200 wide starts at 294. If
    // the hint ends at 300, it starts at 308 instead and is 186 wide, shrinking down to zero.
    const int left = qMax(m_hint->geometry().right() + 8, right - m_progress->sizeHint().width());
    m_progress->setGeometry(left, m_progress->y(), qMax(0, right - left), m_progress->height());
}
