#pragma once

#include "library/programfolder.h"
#include "net/notice.h"
#include "sources/detailpage.h"
#include "sources/resultrow.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AutoSizeLabel;
class HitOpener;
class LineFlows;
class NoticeFlows;
class PictureBox;
class PlayFlows;
class PosterFetch;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class PlayList;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class ResultModel;
class SearchProgress;
class SearchDriver;
class SettingsWindow;
class SourceBook;
class UpdateFlows;

// The main window: the search page (Frame2) and the detail page (Frame3)
// laid over each other, exactly one of them shown.
//
// Every control carries its name as its object name (the arrays as
// Command1_0, Command1_1, Label4_0, Label4_1). The window builds the two
// pages, hands what users do to the program's parts and shows what they
// give back.
class FrmMain : public QWidget
{
    Q_OBJECT

public:
    // The window's caption, with the program's own version.
    static QString caption();

    // `programFolder` is the folder the program keeps its files in (the
    // executable's own, or the user's data folder): start-up writes its
    // files there.
    explicit FrmMain(const QString &programFolder, QWidget *parent = nullptr);
    ~FrmMain() override;

    // Start-up: makes the program folder's first-start entries, attaches the
    // skin, shows the window on the search page, sets up the result list and
    // starts CheckNotice once the window has been painted (so that the
    // window shows without waiting for the network's set-up), or after
    // kNoticeLatestMs if no paint comes. Every failure on the way is passed
    // over: the window always opens.
    // With Skin::AlreadyAttached the caller has attached the folder's skin
    // before making the window (so its widgets are styled once, not twice).
    enum class Skin { Attach, AlreadyAttached };
    void load(Skin skin = Skin::Attach);

    static constexpr int kNoticeLatestMs = 1000;

    const ProgramFolder &programFolder() const { return m_folder; }

    // The version and address the notice announced; empty until then.
    const QString &noticeVersion() const;
    const QString &noticeUrl() const;

    bool isDetailPageShown() const;
    bool isSearchProgressShown() const;

    // The record line of the hit opened last; empty until one was opened.
    const QString &currentRecord() const { return m_currentRecord; }

    // The controls other parts of the program fill and read.
    QLineEdit *text1() const { return m_keywordBox; }
    QTableView *listView1() const { return m_resultList; }
    ResultModel *resultModel() const { return m_model; }
    AutoSizeLabel *label5() const { return m_hintLabel; }
    PictureBox *image1() const { return m_poster; }
    AutoSizeLabel *label3() const { return m_titleLabel; }
    QPlainTextEdit *text2() const { return m_synopsisBox; }
    PlayList *list1() const { return m_webSources; }
    PlayList *list2() const { return m_playerSources; }
    QLineEdit *text3() const { return m_copyBox; }
    // The list of sources the search asks and links are told by.
    SourceBook *sourceBook() const { return m_sourceBook; }

    // The play, copy, M3U, favourites and settings actions of the lists.
    PlayFlows *playFlows() const { return m_play; }
    // Opens the settings window (or brings the open one forward) without
    // waiting for it to close.
    SettingsWindow *openSettings();
    // The lines of the opened row (lineBox, probeButton).
    LineFlows *lineFlows() const { return m_lines; }
    // The favourites' update check (checkUpdatesButton).
    UpdateFlows *updateFlows() const { return m_updates; }

public Q_SLOTS:
    // Reads the notice server, one page after the other, without waiting:
    // the window works on meanwhile. Ends with noticeCheckFinished().
    void CheckNotice();

    void showSearchPage();
    void showDetailPage();

    // Command2: empties the list and searches for the keyword as typed.
    void search();
    // Asks all four engines for `keyword`; their rows arrive in the result
    // list as each engine answers. A new search replaces a running one.
    void GlobalSearch(const QString &keyword);

    // Opens the hit in row `row` of the result list: its title at once, its
    // page and poster as they arrive. A newer opening replaces an older one.
    void openHit(int row);

    // Fetches the poster at `posterUrl` (a web address) and shows it in
    // Image1 when it arrives; Image1 shows no picture when none comes.
    void LoadPicture(const QString &posterUrl);

    // Command3, Command1_0 and Command1_1.
    void showFavourites();
    void addToFavourites();
    void writePlaylist();

    // A double-click on a play entry of List1 or List2: copies the selected
    // entry's address.
    void copyPlayEntry(PlayList *sourceList);
    // A double-click on Label5: copies the announced update address.
    void copyUpdateAddress();

    // A search's progress, as its engines answer.
    void onSourceRows(int source, const QList<ResultRow> &rows);
    void onSourceAnswered(int source, int rowCount);
    void onSearchFinished();

Q_SIGNALS:
    // The notice check has ended, whatever its outcome.
    void noticeCheckFinished();

private:
    void buildSearchPage();
    void buildDetailPage();
    void chainTabOrder();
    void setupResultList();
    void applyDetailPage(const DetailPage &page);
    // Shows `hit` on the detail page: its title at once, its page as it comes.
    void openRow(const ResultRow &hit);
    void setMerged(bool merged);

    ProgramFolder m_folder;
    ResultModel *m_model;

    QFrame *m_searchPage = nullptr;
    QLineEdit *m_keywordBox = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_favouritesButton = nullptr;
    QPushButton *m_aboutButton = nullptr;
    QTableView *m_resultList = nullptr;
    AutoSizeLabel *m_hintLabel = nullptr;
    SearchProgress *m_searchProgress = nullptr;
    QPushButton *m_sourcesButton = nullptr;
    QPushButton *m_historyButton = nullptr;
    QPushButton *m_mergeButton = nullptr;
    QPushButton *m_checkUpdatesButton = nullptr;
    QLabel *m_updateProgress = nullptr;

    QFrame *m_detailPage = nullptr;
    PictureBox *m_poster = nullptr;
    AutoSizeLabel *m_titleLabel = nullptr;
    QPlainTextEdit *m_synopsisBox = nullptr;
    AutoSizeLabel *m_webSourcesLabel = nullptr;
    PlayList *m_webSources = nullptr;
    QLineEdit *m_copyBox = nullptr;
    AutoSizeLabel *m_playerSourcesLabel = nullptr;
    PlayList *m_playerSources = nullptr;
    AutoSizeLabel *m_truncatedLabel = nullptr;
    QComboBox *m_lineBox = nullptr;
    QPushButton *m_probeButton = nullptr;
    QFrame *m_actionFrame = nullptr;
    QPushButton *m_addFavouriteButton = nullptr;
    QPushButton *m_playlistButton = nullptr;
    QPushButton *m_backButton = nullptr;

    SourceBook *m_sourceBook = nullptr;
    SearchDriver *m_search = nullptr;
    HitOpener *m_opener = nullptr;
    PosterFetch *m_posterFetch = nullptr;
    NoticeFlows *m_notices = nullptr;
    PlayFlows *m_play = nullptr;
    QPointer<SettingsWindow> m_settings;
    LineFlows *m_lines = nullptr;
    UpdateFlows *m_updates = nullptr;
    QString m_currentRecord;
};
