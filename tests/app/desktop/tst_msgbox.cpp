/*
 * Checks MsgBox::show in two ways. The first uses real QMessageBox dialogs, which are read and
 * answered from a zero-delay timer that fires inside the dialog's modal loop. The second uses
 * FakeMessageBoxes, which records each request and hands out preset answers. The real-box cases
 * check the default title, the mapping of icons and buttons, and that markup in the text stays
 * plain in every label.
 */
#include "app/desktop/msgbox.h"
#include "fakemsgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The one seam every message box goes through, with the real boxes behind it.
class TestMsgBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realBox_data();
    void realBox();
    void presetAnswers();
    void markupShowsLiterally();
};

void TestMsgBox::realBox_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("yesNo");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");

    // An empty title is expected to come back as the program's name, "Morlavi".
    QTest::newRow("untitled OK box") << QString() << false << false << int(QMessageBox::Ok) << int(MsgBox::Answer::Ok);
    QTest::newRow("question answered yes")
        << u"系统提示"_s << true << true << int(QMessageBox::Yes) << int(MsgBox::Answer::Yes);
    QTest::newRow("question answered no")
        << u"系统提示"_s << true << true << int(QMessageBox::No) << int(MsgBox::Answer::No);
}

void TestMsgBox::realBox()
{
    QFETCH(QString, title);
    QFETCH(bool, question);
    QFETCH(bool, yesNo);
    QFETCH(int, press);
    QFETCH(int, answer);

    QString seenTitle, seenText;
    // Warning is an icon no row expects. If the timer callback never ran, the icon compare fails
    // instead of passing by chance.
    QMessageBox::Icon seenIcon = QMessageBox::Warning;
    QMessageBox::StandardButtons seenButtons;
    QWidget parent;
    // MsgBox::show blocks in the box's modal loop. The timer is queued first so that it fires
    // inside that loop, reads the active modal box, and ends the loop by clicking the row's
    // button.
    QTimer::singleShot(0, &parent, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        seenButtons = box->standardButtons();
        // The pressed standard button decides the answer that show returns.
        box->button(QMessageBox::StandardButton(press))->click();
    });
    const MsgBox::Answer given =
        MsgBox::show(&parent, u"复制成功\r\n第二行"_s, title, question ? MsgBox::Icon::Question : MsgBox::Icon::None,
                     yesNo ? MsgBox::Buttons::YesNo : MsgBox::Buttons::Ok);

    QCOMPARE(int(given), answer);
    QCOMPARE(seenTitle, title.isEmpty() ? u"Morlavi"_s : title);
    QCOMPARE(seenText, u"复制成功\r\n第二行"_s);
    QCOMPARE(seenIcon, question ? QMessageBox::Question : QMessageBox::NoIcon);
    QCOMPARE(seenButtons, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestMsgBox::presetAnswers()
{
    // While `boxes` lives, the test expects each show to be recorded and answered from `answers`
    // instead of opening a dialog.
    FakeMessageBoxes boxes;
    boxes.answers = {MsgBox::Answer::No};
    // This call consumes the one preset No.
    QCOMPARE(MsgBox::show(nullptr, u"a"_s, {}, MsgBox::Icon::Question, MsgBox::Buttons::YesNo), MsgBox::Answer::No);
    // With the presets used up, a Yes/No box is expected to answer Yes, and the default Ok box
    // below answers Ok.
    QCOMPARE(MsgBox::show(nullptr, u"b"_s, u"提示"_s, MsgBox::Icon::Question, MsgBox::Buttons::YesNo),
             MsgBox::Answer::Yes);
    QCOMPARE(MsgBox::show(nullptr, u"c"_s), MsgBox::Answer::Ok);
    QCOMPARE(boxes.shown.size(), 3);
    QCOMPARE(boxes.shown.at(0).title, u"Morlavi"_s);
    QCOMPARE(boxes.shown.at(1).title, u"提示"_s);
    QCOMPARE(boxes.shown.at(2).icon, MsgBox::Icon::None);
    QCOMPARE(boxes.shown.at(2).buttons, MsgBox::Buttons::Ok);
}

// A text from a server (the notice) with a link to a local file and a
// picture: the box shows the tags as they are, and no label of the box
// offers a link or loads a picture.
void TestMsgBox::markupShowsLiterally()
{
    const QString text = u"发现新的版本可以更新，<a href=\"file:///home/u/x.desktop\">点此更新</a>"
                         "<img src=\"/etc/hostname\">\r\n下方将会出现更新按钮，点击后获取更新地址"_s;
    // This starts as RichText, which the test rejects, so a callback that never ran cannot pass.
    Qt::TextFormat seenFormat = Qt::RichText;
    QString seenText;
    QStringList labelTexts;
    QList<Qt::TextFormat> labelFormats;
    QWidget parent;
    QTimer::singleShot(0, &parent, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenFormat = box->textFormat();
        seenText = box->text();
        // Every non-empty label of the box is collected. The tags must stay literal in whichever
        // label shows the text, and no label may interpret rich text.
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            if (!label->text().isEmpty()) {
                labelTexts.append(label->text());
                labelFormats.append(label->textFormat());
            }
        }
        box->button(QMessageBox::Ok)->click();
    });
    MsgBox::show(&parent, text, u"系统提示"_s, MsgBox::Icon::Question);

    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(seenText, text);
    QVERIFY(labelTexts.contains(text));
    for (const Qt::TextFormat format : std::as_const(labelFormats))
        QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
