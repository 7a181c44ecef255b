#pragma once

#include "sources/source.h"

#include <QString>

#include <optional>

class QWidget;

// The dialogs of the sources window, behind one seam like the message boxes:
// tests put a presenter of their own in place and preset the answers. Files
// are picked through desktop::pickFile, as everywhere else.
namespace SourceDialogs {

class Presenter
{
public:
    virtual ~Presenter() = default;
    // The source as edited; none when the user cancelled.
    virtual std::optional<sources::Source> editSource(QWidget *parent, const QString &title,
                                                      const sources::Source &source) = 0;
    // An http(s) address to import from; empty when cancelled.
    virtual QString address(QWidget *parent) = 0;
};

std::optional<sources::Source> editSource(QWidget *parent, const QString &title, const sources::Source &source);
QString address(QWidget *parent);

// Replaces the presenter (nullptr brings back the real dialogs). The caller
// keeps ownership. Returns the presenter that was in place.
Presenter *setPresenter(Presenter *presenter);

} // namespace SourceDialogs
