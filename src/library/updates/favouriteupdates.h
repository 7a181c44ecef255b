#pragma once

#include "library/updates/favouritesstate.h"
#include "library/updates/updatecheck.h"
#include "text/expected.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace net {
class Network;
}

// The favourites' update check as the window sees it: what was seen of each
// kept hit (favourites-state.json in the data folder), the flags, the
// failures of the last check, and the progress of a running one.
//
// The first check of a hit only records it. A later check that finds more
// entries or another last label flags the hit; the flag stays, over failed
// checks and restarts, until the hit is opened, which records what it shows.
// A page that fails keeps the hit's state and tells why.
class FavouriteUpdates : public QObject
{
    Q_OBJECT

public:
    // `network` null: the process's own.
    FavouriteUpdates(const QString &folder, net::Network *network, UpdateCheck::ParserFor parserFor,
                     QObject *parent = nullptr);

    // Reads what earlier checks saw. A file that cannot be read is copied
    // aside ("favourites-state.json.broken-<time>") and the state starts
    // empty; the failure says so.
    Expected<void> load();

    void check(const QStringList &links);
    void cancel();
    bool isChecking() const { return m_check->isRunning(); }

    // A hit was opened and showed `page`: a kept hit is recorded and its flag
    // cleared. Returns the failure of saving, if any.
    Expected<void> opened(const QString &link, const DetailPage &page);

    bool isFlagged(const QString &link) const;
    // "有更新：<new last label>" for a flagged hit, then "检查失败：<kind>"
    // when its page failed in the last check; empty for neither.
    QString toolTip(const QString &link) const;
    // "检查更新 n/N，m 个有更新".
    QString progressText() const;
    const favstate::StateMap &state() const { return m_state; }

Q_SIGNALS:
    // The flag or tooltip of a hit changed.
    void hitChanged(const QString &link);
    void progressed(const QString &text);
    // The check ended and its findings were saved, or saving failed.
    void finished(const Expected<void> &saved);

private:
    void onHitRead(const QString &link, const Expected<QList<favstate::SeenSource>> &seen);
    Expected<void> save() const;

    QString m_folder;
    UpdateCheck *m_check;
    favstate::StateMap m_state;
    QHash<QString, QString> m_failures; // link -> kind, from the last check
    QStringList m_links;
    int m_checked = 0;
    int m_flagged = 0;
};
