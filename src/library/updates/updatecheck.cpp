/*
 * Runs the page reads of one check. start() launches up to kPagesAtOnce PageReads, each finished
 * read starts the next link, and finished follows once every link has been answered. Each read's
 * callback carries the generation it was started in. cancel() and start() raise the generation and
 * delete the running reads, so late callbacks from an older check are ignored.
 */
#include "updatecheck.h"

#include "sources/playentry.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

UpdateCheck::UpdateCheck(net::Network *network, ParserFor parserFor, QObject *parent)
    : QObject(parent), m_network(network), m_parserFor(std::move(parserFor))
{
}

UpdateCheck::~UpdateCheck()
{
    cancel();
}

void UpdateCheck::start(const QStringList &links)
{
    cancel();
    m_links = links;
    m_running = true;
    if (links.isEmpty()) {
        // An empty list still finishes, but on a later turn of the event loop, so finished arrives
        // after start() returns. The generation check drops it if a newer start or cancel came
        // first.
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation == m_generation && m_running) {
                m_running = false;
                Q_EMIT finished();
            }
        });
        return;
    }
    while (m_reads.size() < kPagesAtOnce && m_next < m_links.size())
        startNext();
}

void UpdateCheck::cancel()
{
    ++m_generation;
    m_running = false;
    for (PageRead *read : std::as_const(m_reads))
        delete read;
    m_reads.clear();
    // Both counters go back to 0, so a following start() walks its list from the beginning.
    m_next = 0;
    m_done = 0;
}

void UpdateCheck::startNext()
{
    const QString link = m_links.at(m_next++);
    auto *read = new PageRead(
        m_network, link, m_parserFor(link),
        [this, generation = m_generation](PageRead *done, const Expected<DetailPage> &page) {
            if (generation == m_generation)
                onRead(done, page);
        },
        this);
    m_reads.append(read);
    read->start();
}

void UpdateCheck::onRead(PageRead *read, const Expected<DetailPage> &page)
{
    // The read is still on the stack: it goes on the next turn.
    const QString link = read->link();
    m_reads.removeOne(read);
    read->deleteLater();
    ++m_done;
    const Expected<QList<favstate::SeenSource>> seen =
        page ? seenOf(page.value()) : Expected<QList<favstate::SeenSource>>(page.error());
    // A listener of hitRead may destroy this object, or cancel or restart the check. The guard and
    // m_running keep the code below from touching a destroyed or superseded check.
    const QPointer<UpdateCheck> self(this);
    Q_EMIT hitRead(link, seen);
    if (!self || !m_running)
        return;
    if (m_next < m_links.size())
        startNext();
    // Example: with 10 links, 6 are read at once. Each completion starts the next link until
    // m_next reaches 10, and finished comes with the tenth completion.
    if (m_done == m_links.size()) {
        m_running = false;
        Q_EMIT finished();
    }
}

Expected<QList<favstate::SeenSource>> UpdateCheck::seenOf(const DetailPage &page)
{
    QList<favstate::SeenSource> seen;
    bool any = false;
    // There are always two entries, one per source, even when one is empty, so positions in the
    // record match the page's sources.
    for (const QStringList *source : {&page.source1, &page.source2}) {
        favstate::SeenSource one;
        one.count = source->size();
        if (!source->isEmpty()) {
            const std::optional<PlayEntry> last = PlayEntry::fromLine(source->constLast());
            // An entry without "$" is all label.
            one.lastLabel = last ? last->label : source->constLast();
        }
        any = any || one.count > 0;
        seen.append(one);
    }
    if (!any)
        return Failure{u"没有播放地址"_s};
    return seen;
}
