/*
 * Owns the saved favourites state and drives an UpdateCheck over it. load() reads the state file.
 * check() drops the old failures of the links it is given and starts the check. Each hitRead is
 * folded into the state through applyCheck and counted for the progress text. When the check
 * finishes, the state is saved and finished carries the outcome. opened() applies what an opened
 * page showed and saves at once.
 */
#include "favouriteupdates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

FavouriteUpdates::FavouriteUpdates(const QString &folder, net::Network *network, UpdateCheck::ParserFor parserFor,
                                   QObject *parent)
    : QObject(parent), m_folder(folder), m_check(new UpdateCheck(network, std::move(parserFor), this))
{
    connect(m_check, &UpdateCheck::hitRead, this, &FavouriteUpdates::onHitRead);
    // The state is saved once for each finished check, not after every hit.
    connect(m_check, &UpdateCheck::finished, this, [this] { Q_EMIT finished(save()); });
}

Expected<void> FavouriteUpdates::load()
{
    Expected<favstate::StateMap> read = favstate::readState(m_folder);
    if (read) {
        m_state = std::move(read).value();
        return {};
    }
    m_state.clear();
    const QString path = QDir(m_folder).filePath(favstate::kFileName.toString());
    // The timestamped copy keeps the unreadable file. The state file itself stays in place until
    // the next save replaces it.
    const QString aside = path + u".broken-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString reason = read.error().reason;
    if (QFile::copy(path, aside))
        reason += u"，已另存为 "_s + QFileInfo(aside).fileName();
    return Failure{reason};
}

void FavouriteUpdates::check(const QStringList &links)
{
    m_links = links;
    // Without this, a duplicate link would be read twice and counted twice in n/N.
    m_links.removeDuplicates();
    m_checked = 0;
    m_flagged = 0;
    for (const QString &link : std::as_const(m_links)) {
        // Failures from the previous check are dropped only for the links checked again, and each
        // such hit is told to redraw its tooltip.
        if (m_failures.remove(link))
            Q_EMIT hitChanged(link);
    }
    Q_EMIT progressed(progressText());
    m_check->start(m_links);
}

void FavouriteUpdates::cancel()
{
    m_check->cancel();
}

void FavouriteUpdates::onHitRead(const QString &link, const Expected<QList<favstate::SeenSource>> &seen)
{
    ++m_checked;
    // A failed read leaves the hit's record, and any flag it had, untouched.
    if (seen)
        favstate::applyCheck(m_state, link, seen.value());
    else
        m_failures.insert(link, seen.error().reason);
    // This counts every hit that is flagged after its read, including flags kept from earlier
    // checks.
    if (m_state.value(link).flagged)
        ++m_flagged;
    Q_EMIT hitChanged(link);
    Q_EMIT progressed(progressText());
}

Expected<void> FavouriteUpdates::opened(const QString &link, const DetailPage &page)
{
    const Expected<QList<favstate::SeenSource>> seen = UpdateCheck::seenOf(page);
    // A page without entries says nothing about the hit, so its record is kept.
    if (!seen)
        return {};
    const bool wasFlagged = isFlagged(link);
    // Nothing is saved when the link has no record or its record is unchanged.
    if (!favstate::applyOpening(m_state, link, seen.value()))
        return {};
    if (wasFlagged)
        Q_EMIT hitChanged(link);
    return save();
}

bool FavouriteUpdates::isFlagged(const QString &link) const
{
    const auto hit = m_state.constFind(link);
    return hit != m_state.cend() && hit->flagged;
}

QString FavouriteUpdates::toolTip(const QString &link) const
{
    QStringList lines;
    const auto hit = m_state.constFind(link);
    if (hit != m_state.cend() && hit->flagged)
        lines.append(u"有更新："_s + hit->newLabel);
    const auto failure = m_failures.constFind(link);
    if (failure != m_failures.cend())
        lines.append(u"检查失败："_s + *failure);
    return lines.join(u'\n');
}

QString FavouriteUpdates::progressText() const
{
    return u"检查更新 %1/%2，%3 个有更新"_s.arg(m_checked).arg(m_links.size()).arg(m_flagged);
}

Expected<void> FavouriteUpdates::save() const
{
    return favstate::writeState(m_folder, m_state);
}
