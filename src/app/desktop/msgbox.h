#pragma once

#include <QString>

class QWidget;

// Every message box of the program goes through here, so tests can put a
// presenter of their own in place of the real boxes and preset the answers.
namespace MsgBox {

enum class Icon { None, Question, Warning };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// One box as the user would see it.
struct Request
{
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

class Presenter
{
public:
    virtual ~Presenter() = default;
    // Shows the box modally and returns the button that closed it.
    virtual Answer present(QWidget *parent, const Request &request) = 0;
};

// The title a box without a title of its own shows.
QString applicationTitle();

// Shows a modal box and waits until it is closed. An empty title shows as
// the application's title.
Answer show(QWidget *parent, const QString &text, const QString &title = {}, Icon icon = Icon::None,
            Buttons buttons = Buttons::Ok);

// Replaces the presenter (nullptr brings back the real boxes). The caller
// keeps ownership. Returns the presenter that was in place.
Presenter *setPresenter(Presenter *presenter);

} // namespace MsgBox
