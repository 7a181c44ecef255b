#pragma once

#include "library/updates/favouriteupdates.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class ResultModel;

// The favourites' update check on the search page: checkUpdatesButton
// ("检查更新") while the favourites are listed, the progress beside it, and
// the flagged rows of the list (bold, with their tooltips).
class UpdateFlows : public QObject
{
    Q_OBJECT

public:
    // `hint` is the hint label of the same row, which the progress keeps
    // clear of.
    UpdateFlows(FavouriteUpdates *updates, ResultModel *model, QPushButton *button, QLabel *progress, QWidget *hint,
                QWidget *window);

    // Reads what earlier checks saw; says so over the window when that fails.
    void load();

    // Whether the result list shows the favourites: the button, the progress
    // and the marks go with them.
    void setFavouritesShown(bool shown);

    // Checks every kept hit in the list.
    void check();
    // A hit's page was opened and showed `page`.
    void opened(const QString &link, const DetailPage &page);

    FavouriteUpdates *updates() const { return m_updates; }

private:
    void markAll();
    void mark(const QString &link);
    void placeProgress();

    FavouriteUpdates *m_updates;
    ResultModel *m_model;
    QPushButton *m_button;
    QLabel *m_progress;
    QWidget *m_hint;
    QPointer<QWidget> m_window;
    bool m_shown = false;
};
