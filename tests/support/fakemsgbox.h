#pragma once

#include "app/desktop/msgbox.h"

#include <QList>

// Stands in for the real message boxes while it lives: records every box
// and answers with the preset answers, then with OK or Yes.
class FakeMessageBoxes final : public MsgBox::Presenter
{
public:
    FakeMessageBoxes() : m_previous(MsgBox::setPresenter(this)) {}
    ~FakeMessageBoxes() override { MsgBox::setPresenter(m_previous); }

    MsgBox::Answer present(QWidget *, const MsgBox::Request &request) override
    {
        shown.append(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.buttons == MsgBox::Buttons::YesNo ? MsgBox::Answer::Yes : MsgBox::Answer::Ok;
    }

    QList<MsgBox::Request> shown;
    QList<MsgBox::Answer> answers;

private:
    MsgBox::Presenter *m_previous;
};
