#include "msgbox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace MsgBox {

namespace {

class RealPresenter final : public Presenter
{
public:
    Answer present(QWidget *parent, const Request &request) override
    {
        const QMessageBox::Icon icon = request.icon == Icon::Question  ? QMessageBox::Question
                                       : request.icon == Icon::Warning ? QMessageBox::Warning
                                                                       : QMessageBox::NoIcon;
        const QMessageBox::StandardButtons buttons =
            request.buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
        // On the heap: should the parent go away while the box is open, it
        // takes the box with it, and the guard notices.
        QPointer<QMessageBox> box = new QMessageBox(icon, request.title, QString(), buttons, parent);
        // Texts come from servers too (the notice): shown literally, never
        // as rich text with links or pictures.
        box->setTextFormat(Qt::PlainText);
        box->setText(request.text);
        // The buttons speak the user's language, as the system's own boxes do.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->setText(u"确定"_s);
        if (QAbstractButton *yes = box->button(QMessageBox::Yes))
            yes->setText(u"是(&Y)"_s);
        if (QAbstractButton *no = box->button(QMessageBox::No))
            no->setText(u"否(&N)"_s);
        const int pressed = box->exec();
        delete box.data();
        switch (pressed) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return request.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
        }
    }
};

RealPresenter g_real;
Presenter *g_presenter = &g_real;

} // namespace

QString applicationTitle()
{
    return u"Morlavi"_s;
}

Answer show(QWidget *parent, const QString &text, const QString &title, Icon icon, Buttons buttons)
{
    const Request request{text, title.isEmpty() ? applicationTitle() : title, icon, buttons};
    return g_presenter->present(parent, request);
}

Presenter *setPresenter(Presenter *presenter)
{
    Presenter *previous = g_presenter == &g_real ? nullptr : g_presenter;
    g_presenter = presenter ? presenter : &g_real;
    return previous;
}

} // namespace MsgBox
