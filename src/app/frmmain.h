#pragma once

#include "detail/detailpage.h"
#include "search/resultrow.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AutoSizeLabel;
class HitOpener;
class PosterFetch;
class SearchDriver;
class PictureBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QNetworkAccessManager;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class ResultModel;
class UrlDownload;

// The main window: the search page (Frame2) and the detail page (Frame3)
// laid over each other, exactly one of them shown.
//
// Every control carries its name as its object name (the arrays as
// Command1_0, Command1_1, Label4_0, Label4_1). The window does the shell's
// own reactions (search, back, about, the version notice) and hands every
// other event on through its signals.
class FrmMain : public QWidget
{
    Q_OBJECT

public:
    // The window's caption, with the program's own version.
    static QString caption();

    // `programFolder` is the folder of the executable: start-up writes its
    // files there.
    explicit FrmMain(const QString &programFolder, QWidget *parent = nullptr);
    ~FrmMain() override;

    // The Load event: creates "List", "SkinH.dll" and "Skin.she" in the
    // program folder when absent, attaches the skin, shows the window on the
    // search page, sets up the result list and starts CheckNotice once the
    // window has been painted (so that the window shows without waiting for
    // the network's set-up), or after kNoticeLatestMs if no paint comes.
    // Every failure on the way is passed over: the window always opens.
    void load();

    static constexpr int kNoticeLatestMs = 1000;

    // Reads the notice server, one page after the other, without waiting:
    // the window works on meanwhile. Ends with noticeCheckFinished().
    void CheckNotice();

    const QString &programFolder() const { return m_folder; }
    // The program folder's entry `name`.
    QString programPath(const QString &name) const;

    // The version and address the notice announced; empty until then.
    const QString &noticeVersion() const { return m_noticeVersion; }
    const QString &noticeUrl() const { return m_noticeUrl; }

    void showSearchPage();
    void showDetailPage();
    bool isDetailPageShown() const;

    bool isSearchProgressShown() const;

    // Asks all four engines for `keyword`; their rows arrive in the result
    // list as each engine answers. A new search replaces a running one.
    void GlobalSearch(const QString &keyword);

    // Fetches the picture at `strFileName` (a web address) and shows it in
    // Image1 when it arrives; Image1 shows no picture when none comes.
    void LoadPicture(const QString &strFileName);

    // The record line of the hit opened last; empty until one was opened.
    const QString &currentRecord() const { return m_currentRecord; }

    // The controls other parts of the program fill and read.
    QLineEdit *text1() const { return m_text1; }
    QTableView *listView1() const { return m_listView1; }
    ResultModel *resultModel() const { return m_model; }
    AutoSizeLabel *label5() const { return m_label5; }
    PictureBox *image1() const { return m_image1; }
    AutoSizeLabel *label3() const { return m_label3; }
    QPlainTextEdit *text2() const { return m_text2; }
    QListWidget *list1() const { return m_list1; }
    QListWidget *list2() const { return m_list2; }
    QLineEdit *text3() const { return m_text3; }

public Q_SLOTS:
    // A search's progress, as its engines answer.
    void onEngineRows(int engine, const QList<ResultRow> &rows);
    void onEngineAnswered(int engine, int rowCount);
    void onSearchFinished();

Q_SIGNALS:
    // Command2: the list has been emptied; search for `keyword` as typed.
    void searchRequested(const QString &keyword);
    // ListView1 double-clicked on a row: open that hit.
    void openHitRequested(int row);
    // Command3: show the favourites.
    void favouritesRequested();
    // Command1_0 (index 0, add to favourites) and Command1_1 (index 1,
    // write the playlist).
    void command1Clicked(int index);
    void label5DoubleClicked();
    void list1DoubleClicked();
    void list2DoubleClicked();
    // The notice check has ended, whatever its outcome.
    void noticeCheckFinished();

protected:
    bool event(QEvent *event) override;

private:
    void startPendingNotice();
    void buildSearchPage();
    void buildDetailPage();
    void chainTabOrder();
    void prepareProgramFolder();
    void setupResultList();
    void centreOnScreen();

    void onSearchClicked();
    void updateSearchProgress();

    void openHit(int row);
    void applyDetailPage(const DetailPage &page);
    void onCommand1(int index);
    void addToFavourites();
    void showFavourites();
    void writePlaylist();
    void copyPlayEntry(QListWidget *list);
    void copyUpdateAddress();
    void copyToClipboard(const QString &text);

    void fetchNoticePage();
    void readNotice(const QByteArray &bytes);
    void endNoticeCheck();

    QString m_folder;
    ResultModel *m_model;

    QFrame *m_frame2 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_command2 = nullptr;
    QPushButton *m_command3 = nullptr;
    QPushButton *m_command5 = nullptr;
    QTableView *m_listView1 = nullptr;
    AutoSizeLabel *m_label5 = nullptr;
    QWidget *m_searchProgress = nullptr;
    QLabel *m_searchProgressText = nullptr;
    QProgressBar *m_searchProgressBar = nullptr;

    QFrame *m_frame3 = nullptr;
    PictureBox *m_image1 = nullptr;
    AutoSizeLabel *m_label3 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;
    AutoSizeLabel *m_label4[2] = {};
    QListWidget *m_list1 = nullptr;
    QLineEdit *m_text3 = nullptr;
    QListWidget *m_list2 = nullptr;
    QFrame *m_frame4 = nullptr;
    QPushButton *m_command1[2] = {};
    QPushButton *m_command4 = nullptr;

    unsigned m_enginesAnswered = 0; // one bit per engine
    bool m_noticePending = false;   // load() ran; CheckNotice waits for the first paint

    SearchDriver *m_search = nullptr;
    HitOpener *m_opener = nullptr;
    PosterFetch *m_poster = nullptr;
    QString m_currentRecord;

    QNetworkAccessManager *m_net = nullptr;
    QPointer<UrlDownload> m_noticeDownload;
    QString m_noticeVersion;
    QString m_noticeUrl;
};
