/*
 * Implements the editable sources table. Each row shows one entry of the book's list, in order.
 * Every button or checkbox action becomes a SourceListChange that goes through save() to
 * SourceBook::change. The change lambdas receive the latest list and look sources up again by key,
 * because another running copy may have reordered or removed them since this window read the list.
 * The book's changed signal rebuilds the table. Check results are kept by key in m_checked and
 * shown per row as SourceCheck reports them. SourceImport applies imported lists through the same
 * save().
 */
#include "sourceswindow.h"

#include "app/desktop/desktopseams.h"
#include "app/desktop/msgbox.h"
#include "app/flows/sourceimport.h"
#include "sourcedialogs.h"

#include "sources/sourcebook.h"
#include "sources/sourcecheck.h"
#include "sources/sourcelist.h"
#include "text/plaintext.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using sources::Source;

namespace {

// The object name lets each button be found by name.
QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// A Form source shows its template in the caption. Json shows JSON, and every other type is
// captioned as XML.
QString typeCaption(const Source &source)
{
    if (source.type == sources::SourceType::Form)
        return u"网页 (模板 %1)"_s.arg(source.formTemplate);
    return source.type == sources::SourceType::Json ? u"JSON"_s : u"XML"_s;
}

// Any state other than Answered or Waiting counts as a failure.
bool failed(const sources::SourceStatus &status)
{
    return status.state != sources::SourceState::Answered && status.state != sources::SourceState::Waiting;
}

// The one window made by showFor. It deletes itself on close, and QPointer then turns null, so the
// next showFor makes a new window.
QPointer<SourcesWindow> g_window;

} // namespace

// SourceImport is given save() to apply its changes, so an import that cannot be saved is reported
// exactly like a failed edit.
SourcesWindow::SourcesWindow(SourceBook *book, QWidget *parent)
    : QWidget(parent, Qt::Window), m_book(book), m_table(new QTableWidget(this)), m_message(new QLabel(this)),
      m_check(new sources::SourceCheck(this)),
      m_import(new SourceImport(
          book, [this](const sources::SourceListChange &change) { return save(change); }, this))
{
    setObjectName(u"FrmSources"_s);
    setWindowTitle(u"资源站"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    m_table->setObjectName(u"sourcesTable"_s);
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels({u"启用"_s, u"名称"_s, u"类型"_s, u"地址"_s, u"检测"_s});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(EnabledColumn, 44);
    m_table->setColumnWidth(NameColumn, 130);
    m_table->setColumnWidth(TypeColumn, 110);
    m_table->setColumnWidth(AddressColumn, 300);
    m_table->setWordWrap(false);
    m_message->setObjectName(u"sourcesMessage"_s);
    m_message->setTextFormat(Qt::PlainText); // names, addresses and reasons from outside
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QVBoxLayout;
    // Makes a named button, connects its click to a slot of this window and stacks it in the
    // button column. It returns the button for the one caller that keeps it.
    const auto add = [this, buttons](const char *name, const QString &caption, auto slot) {
        QPushButton *button = makeButton(name, caption, this);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
        return button;
    };
    add("addSourceButton", u"添加"_s, &SourcesWindow::addSource);
    add("editSourceButton", u"编辑"_s, &SourcesWindow::editSource);
    add("removeSourceButton", u"删除"_s, &SourcesWindow::removeSource);
    add("moveUpButton", u"上移"_s, &SourcesWindow::moveUp);
    add("moveDownButton", u"下移"_s, &SourcesWindow::moveDown);
    buttons->addSpacing(12);
    add("checkSourcesButton", u"检测"_s, &SourcesWindow::checkSources);
    m_disableFailedButton = add("disableFailedButton", u"停用失败的"_s, &SourcesWindow::disableFailed);
    // This button stays disabled until a finished check has counted at least one failure.
    m_disableFailedButton->setEnabled(false);
    buttons->addSpacing(12);
    add("importFileButton", u"从文件导入"_s, &SourcesWindow::importFile);
    add("importAddressButton", u"从网址导入"_s, &SourcesWindow::importAddress);
    add("exportButton", u"导出"_s, &SourcesWindow::exportList);
    buttons->addStretch(1);
    add("restoreDefaultsButton", u"恢复默认"_s, &SourcesWindow::restoreDefaults);

    auto *top = new QHBoxLayout;
    top->addWidget(m_table, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_message);
    resize(860, 420);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // m_filling is true while refresh() writes the checkboxes. Without this test, rebuilding the
    // table would call setSourceEnabled for every row.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == EnabledColumn)
            setSourceEnabled(item->row(), item->checkState() == Qt::Checked);
    });
    // Any cell but the checkbox opens the editor for the selected row. With row selection, the
    // first click has already selected that row.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column != EnabledColumn)
            editSource();
    });
    // Results arrive by position in the checked list. An index outside the current list is
    // dropped, and a kept result is stored by the source's key.
    connect(m_check, &sources::SourceCheck::checked, this, [this](int index, const sources::SourceStatus &status) {
        const QList<Source> &list = m_book->sources();
        if (index < 0 || index >= list.size())
            return;
        m_checked.insert(list.at(index).key, status);
        // Only this source's row: a long list must not be rebuilt per answer.
        showState(index);
    });
    // Counts over every status in m_checked and calls the rest usable. For example, 10 kept with 3
    // failed reports 7 usable and 3 failed.
    connect(m_check, &sources::SourceCheck::finished, this, [this] {
        qsizetype failures = 0;
        for (const sources::SourceStatus &status : std::as_const(m_checked))
            failures += failed(status) ? 1 : 0;
        setMessage(u"检测完成：%1 个可用，%2 个失败"_s.arg(m_checked.size() - failures).arg(failures));
        m_disableFailedButton->setEnabled(failures > 0);
        Q_EMIT checkFinished();
    });
    connect(m_book, &SourceBook::changed, this, [this] { refresh(); });
    connect(m_import, &SourceImport::downloading, this,
            [this](const QString &address) { setMessage(u"正在下载 %1…"_s.arg(address)); });
    connect(m_import, &SourceImport::finished, this, [this](const QString &message) {
        setMessage(message);
        Q_EMIT importFinished();
    });
    refresh();
}

// Cancels the running check and any import before the child objects are destroyed.
SourcesWindow::~SourcesWindow()
{
    m_check->cancel();
    m_import->cancel();
}

// When `over` is given it owns the window. The window's centre is placed on over's frame centre.
// For example, an 860x420 window over a frame centred at (800,500) moves to (371,291), because
// rect().center() is (429,209).
SourcesWindow *SourcesWindow::showFor(SourceBook *book, QWidget *over)
{
    if (!g_window) {
        // A window of its own, owned by `over`: it goes with the main
        // window, and with the book that lives as long as that one.
        g_window = new SourcesWindow(book, over);
        if (over)
            g_window->move(over->frameGeometry().center() - g_window->rect().center());
    }
    // Another running copy may have changed the list since it was shown.
    book->reload();
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

QString SourcesWindow::message() const
{
    return m_message->text();
}

void SourcesWindow::setMessage(const QString &text)
{
    m_message->setText(text);
}

// Returns -1 when nothing is selected. Single selection means the first selected row is the only
// one.
int SourcesWindow::currentSource() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// An index out of range clears the selection, for example -1 after the last row is removed.
void SourcesWindow::setCurrentSource(int index)
{
    if (index >= 0 && index < m_table->rowCount())
        m_table->selectRow(index);
    else
        m_table->clearSelection();
}

// Rebuilds every row from the book's list and then reselects the same row number, which is not
// necessarily the same source. The number is read before the rows change. Each cell gets a new
// item, and setItem deletes the item it replaces.
void SourcesWindow::refresh()
{
    const int current = currentSource();
    const QList<Source> &list = m_book->sources();
    m_filling = true;
    m_table->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const Source &source = list.at(row);
        auto *enabled = new QTableWidgetItem;
        enabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        enabled->setCheckState(source.enabled ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, EnabledColumn, enabled);
        QString name = source.name;
        if (sources::isBuiltIn(source))
            name += u" (内置)"_s;
        // Indexed by column minus NameColumn, so this order must follow NameColumn, TypeColumn,
        // AddressColumn.
        const QString texts[] = {name, typeCaption(source), source.api};
        for (int column = NameColumn; column <= AddressColumn; ++column) {
            auto *item = new QTableWidgetItem(texts[column - NameColumn]);
            item->setToolTip(text::shownAsWritten(texts[column - NameColumn]));
            m_table->setItem(row, column, item);
        }
        // The state cell is created empty first, because showState only writes into an existing
        // item.
        m_table->setItem(row, StateColumn, new QTableWidgetItem);
        showState(row);
    }
    m_filling = false;
    setCurrentSource(current);
}

// Does nothing for a row outside the list or a row without a state item. An Answered result shows
// its milliseconds and dialect note. Any other kept state shows its own text. A source with no
// entry in m_checked shows an empty cell.
void SourcesWindow::showState(int row)
{
    const QList<Source> &list = m_book->sources();
    QTableWidgetItem *item = m_table->item(row, StateColumn);
    if (row < 0 || row >= list.size() || !item)
        return;
    QString state;
    const auto checked = m_checked.constFind(list.at(row).key);
    if (checked != m_checked.cend()) {
        state = checked->state == sources::SourceState::Answered
                    ? u"可用，%1 ms"_s.arg(checked->milliseconds) + checked->dialectNote()
                    : checked->text();
    }
    item->setText(state);
}

bool SourcesWindow::save(const sources::SourceListChange &change)
{
    // The running check speaks of positions in the old list.
    if (m_check->isRunning()) {
        m_check->cancel();
        // Results are keyed by source, but the check reports by index, so earlier results are
        // dropped along with the check.
        m_checked.clear();
    }
    // On failure the reason is shown, and the table is rebuilt from the unchanged book. This sets
    // a checkbox the user flipped back to its saved state. The QPointer covers the window being
    // deleted while the message box was open.
    const Expected<void> saved = m_book->change(change);
    if (!saved) {
        const QPointer<SourcesWindow> alive(this);
        MsgBox::show(this, saved.error().reason, u"资源站"_s, MsgBox::Icon::Warning);
        if (alive)
            refresh();
        return false;
    }
    return true;
}

namespace {

// The place of the source with `key` in `list`; -1 when it is not there (any
// more: another running copy removed it).
qsizetype placeOf(const QList<Source> &list, const QString &key)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).key == key)
            return i;
    }
    return -1;
}

// The failure a change returns when the latest list no longer holds the source's key. save() shows
// its reason.
Failure goneFailure(const Source &source)
{
    return Failure{u"资源站“%1”已不在列表中（可能已在另一个正在运行的 Morlavi 中删除）。"_s.arg(source.name)};
}

} // namespace

// Tries site1, site2 and so on, and returns the first key not in use. For example, with site1 and
// site3 taken it returns site2.
QString SourcesWindow::uniqueKey(const QList<Source> &list) const
{
    for (int n = 1;; ++n) {
        const QString key = u"site%1"_s.arg(n);
        if (std::none_of(list.cbegin(), list.cend(), [&key](const Source &s) { return s.key == key; }))
            return key;
    }
}

// The source's own problem, from sourceProblem, comes first. Then the source is compared with
// `others`: the first entry in list order with the same key, or with an address equal after
// comparableAddress, is reported. Callers leave the edited source out of `others` so it does not
// clash with itself. An empty result means no problem.
QString SourcesWindow::problemOf(const Source &source, const QList<Source> &others) const
{
    QString problem = sources::sourceProblem(source);
    if (!problem.isEmpty())
        return problem;
    for (const Source &other : others) {
        if (other.key == source.key)
            return u"标识 %1 已经用过了"_s.arg(source.key);
        if (sources::comparableAddress(other.api) == sources::comparableAddress(source.api))
            return u"地址 %1 已在列表中（%2）"_s.arg(source.api, other.name);
    }
    return {};
}

void SourcesWindow::addSource()
{
    QList<Source> list = m_book->sources();
    Source source;
    source.key = uniqueKey(list);
    source.type = sources::SourceType::Json;
    source.api = u"http://"_s;
    const QPointer<SourcesWindow> alive(this);
    for (;;) {
        const std::optional<Source> edited = SourceDialogs::editSource(this, u"添加资源站"_s, source);
        // The dialog runs its own event loop, so the window may have been closed and deleted by
        // the time it returns.
        if (!alive || !edited)
            return;
        QString problem = problemOf(*edited, list);
        // The size limit is tested only when the source itself is fine, so the source's own
        // problem is reported first.
        if (problem.isEmpty() && list.size() >= sources::kMaxSources)
            problem = u"资源站已达上限（最多 %1 个），请先删除一些。"_s.arg(sources::kMaxSources);
        if (problem.isEmpty()) {
            const Source added = *edited;
            const auto add = [this, added](const QList<Source> &latest) -> Expected<QList<Source>> {
                const QString clash = problemOf(added, latest);
                if (!clash.isEmpty())
                    return Failure{clash};
                if (latest.size() >= sources::kMaxSources)
                    return Failure{u"资源站已达上限（最多 %1 个），请先删除一些。"_s.arg(sources::kMaxSources)};
                return latest + QList<Source>{added};
            };
            // The new source is appended, so the last row is selected.
            if (save(add))
                setCurrentSource(int(m_book->sources().size() - 1));
            return;
        }
        MsgBox::show(this, problem, u"资源站"_s, MsgBox::Icon::Warning);
        if (!alive)
            return;
        // The dialog reopens with what the user typed, not with the original values.
        source = *edited;
    }
}

// Edits the selected source in the same retry loop as addSource. The change finds the source by
// its old key in the latest list and checks clashes there against every other entry before
// replacing it.
void SourcesWindow::editSource()
{
    const int index = currentSource();
    QList<Source> list = m_book->sources();
    if (index < 0 || index >= list.size())
        return;
    Source source = list.at(index);
    const QPointer<SourcesWindow> alive(this);
    for (;;) {
        std::optional<Source> edited = SourceDialogs::editSource(this, u"编辑资源站"_s, source);
        if (!alive || !edited)
            return;
        // For a built-in source only the name and the enabled flag come from the dialog. An empty
        // name keeps the old one.
        if (sources::isBuiltIn(list.at(index))) {
            // A built-in engine keeps what makes it one: only its name and
            // switch change.
            Source kept = list.at(index);
            kept.name = edited->name.isEmpty() ? kept.name : edited->name;
            kept.enabled = edited->enabled;
            edited = kept;
        }
        // The edited source is compared with every entry except its own old row, so an unchanged
        // key or address passes.
        QList<Source> others = list;
        others.removeAt(index);
        const QString problem = problemOf(*edited, others);
        if (problem.isEmpty()) {
            const Source before = list.at(index);
            const Source after = *edited;
            save([this, before, after](const QList<Source> &latest) -> Expected<QList<Source>> {
                const qsizetype at = placeOf(latest, before.key);
                if (at < 0)
                    return goneFailure(before);
                QList<Source> changed = latest;
                Source made = after;
                // Built-in status is checked again on the latest entry, and the kept fields are
                // taken from that entry rather than from the copy read earlier.
                if (sources::isBuiltIn(latest.at(at))) {
                    made = latest.at(at);
                    made.name = after.name.isEmpty() ? made.name : after.name;
                    made.enabled = after.enabled;
                }
                QList<Source> rest = latest;
                rest.removeAt(at);
                const QString clash = problemOf(made, rest);
                if (!clash.isEmpty())
                    return Failure{clash};
                changed[at] = made;
                return changed;
            });
            return;
        }
        MsgBox::show(this, problem, u"资源站"_s, MsgBox::Icon::Warning);
        if (!alive)
            return;
        source = *edited;
    }
}

// A built-in source can only be disabled, not removed. Removal goes by key, so a source already
// removed elsewhere still counts as saved.
void SourcesWindow::removeSource()
{
    const int index = currentSource();
    QList<Source> list = m_book->sources();
    if (index < 0 || index >= list.size())
        return;
    if (sources::isBuiltIn(list.at(index))) {
        MsgBox::show(this, u"内置的资源站不能删除，可以停用。"_s, u"资源站"_s, MsgBox::Icon::Warning);
        return;
    }
    const QPointer<SourcesWindow> alive(this);
    if (MsgBox::show(this, u"删除资源站“%1”？"_s.arg(list.at(index).name), u"资源站"_s, MsgBox::Icon::Question,
                     MsgBox::Buttons::YesNo)
            != MsgBox::Answer::Yes
        || !alive)
        return;
    const QString key = list.at(index).key;
    const auto remove = [key](const QList<Source> &latest) -> Expected<QList<Source>> {
        QList<Source> changed = latest;
        const qsizetype at = placeOf(latest, key);
        if (at >= 0)
            changed.removeAt(at); // else gone already: nothing left to do
        return changed;
    };
    // The same row number stays selected, or the new last row. Removing row 2 of 5 selects row 2,
    // and removing row 4 of 5 selects row 3.
    if (save(remove))
        setCurrentSource(qMin(index, int(m_book->sources().size()) - 1));
}

// `by` is -1 or 1. Returns when the selection or its target lies outside the list as read. In the
// change the target is clamped to the latest list, so moving down a source that has become last
// leaves it in place. The lambda writes `placed`, and that row is selected after the save.
void SourcesWindow::moveSelected(int by)
{
    const int index = currentSource();
    QList<Source> list = m_book->sources();
    const int to = index + by;
    if (index < 0 || index >= list.size() || to < 0 || to >= list.size())
        return;
    const Source moved = list.at(index);
    int placed = -1;
    const auto move = [moved, by, &placed](const QList<Source> &latest) -> Expected<QList<Source>> {
        const qsizetype at = placeOf(latest, moved.key);
        if (at < 0)
            return goneFailure(moved);
        QList<Source> changed = latest;
        placed = int(qBound(qsizetype(0), at + by, latest.size() - 1));
        changed.move(at, placed);
        return changed;
    };
    if (save(move))
        setCurrentSource(placed);
}

void SourcesWindow::moveUp()
{
    moveSelected(-1);
}

void SourcesWindow::moveDown()
{
    moveSelected(1);
}

// Returns without saving when the index is out of range or the list already holds this value. The
// change sets only the enabled flag of the source found by key.
void SourcesWindow::setSourceEnabled(int index, bool enabled)
{
    QList<Source> list = m_book->sources();
    if (index < 0 || index >= list.size() || list.at(index).enabled == enabled)
        return;
    const Source switched = list.at(index);
    save([switched, enabled](const QList<Source> &latest) -> Expected<QList<Source>> {
        const qsizetype at = placeOf(latest, switched.key);
        if (at < 0)
            return goneFailure(switched);
        QList<Source> changed = latest;
        changed[at].enabled = enabled;
        return changed;
    });
}

void SourcesWindow::restoreDefaults()
{
    const QPointer<SourcesWindow> alive(this);
    if (MsgBox::show(this, u"恢复默认的资源站列表？其他资源站将被删除。"_s, u"资源站"_s, MsgBox::Icon::Question,
                     MsgBox::Buttons::YesNo)
            != MsgBox::Answer::Yes
        || !alive)
        return;
    // The whole list is replaced by the defaults, whatever the latest list holds.
    if (save([](const QList<Source> &) -> Expected<QList<Source>> { return sources::defaultSources(); }))
        setMessage(u"已恢复默认"_s);
}

// Presets an empty status for each enabled source, so the finished count covers all of them. The
// table is rebuilt so rows show these statuses instead of earlier results, and the whole list is
// passed to SourceCheck.
void SourcesWindow::checkSources()
{
    m_checked.clear();
    m_disableFailedButton->setEnabled(false);
    const QList<Source> &list = m_book->sources();
    for (const Source &source : list) {
        if (source.enabled)
            m_checked.insert(source.key, sources::SourceStatus{});
    }
    refresh();
    setMessage(u"正在检测…"_s);
    m_check->start(list);
}

// Collects the keys of enabled sources whose last result is a failure. The change disables those
// keys in the latest list. `count` is reset inside the change, so 3 failed keys, one of which was
// already disabled elsewhere, reports 2.
void SourcesWindow::disableFailed()
{
    QSet<QString> failedKeys;
    for (const Source &source : m_book->sources()) {
        if (source.enabled && m_checked.contains(source.key) && failed(m_checked.value(source.key)))
            failedKeys.insert(source.key);
    }
    if (failedKeys.isEmpty())
        return;
    int count = 0;
    const auto disable = [&failedKeys, &count](const QList<Source> &latest) -> Expected<QList<Source>> {
        QList<Source> changed = latest;
        count = 0;
        for (Source &source : changed) {
            if (source.enabled && failedKeys.contains(source.key)) {
                source.enabled = false;
                ++count;
            }
        }
        return changed;
    };
    if (save(disable)) {
        setMessage(u"已停用 %1 个失败的资源站"_s.arg(count));
        m_disableFailedButton->setEnabled(false);
    }
}

// An empty path means the picker was cancelled.
void SourcesWindow::importFile()
{
    const QString path =
        desktop::pickFile(this, desktop::Pick::Open, u"导入资源站列表"_s, {}, u"JSON (*.json);;所有文件 (*)"_s);
    if (!path.isEmpty())
        m_import->fromFile(path);
}

void SourcesWindow::importAddress()
{
    const QString address = SourceDialogs::address(this);
    if (!address.isEmpty())
        m_import->fromAddress(address);
}

// Hands raw list bytes to SourceImport, which reports through its finished signal like the other
// imports.
void SourcesWindow::importBytes(const QByteArray &bytes)
{
    m_import->fromBytes(bytes);
}

// Writes the list as the book holds it. A failed write shows its reason and leaves the message
// line as it was.
void SourcesWindow::exportList()
{
    const QString path = desktop::pickFile(this, desktop::Pick::Save, u"导出资源站列表"_s,
                                           QString::fromUtf16(sources::kListFileName), u"JSON (*.json)"_s);
    if (path.isEmpty())
        return;
    const Expected<void> written = sources::writeSourceList(path, m_book->sources());
    if (!written) {
        MsgBox::show(this, written.error().reason, u"资源站"_s, MsgBox::Icon::Warning);
        return;
    }
    setMessage(u"已导出到 %1"_s.arg(QDir::toNativeSeparators(path)));
}
