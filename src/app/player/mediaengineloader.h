#pragma once

#include "text/expected.h"

#include <QString>
#include <QStringList>

class MediaEngine;
class QWidget;

// Loads the player's engine module ("morlavi-mpv.so") at the first play and
// makes engines from it. The module is looked for beside the program, then
// in the installed program's module folder. It stays loaded until the
// program ends, since mpv's threads may outlive an engine by a moment.
//
// A module that cannot be loaded (missing, libmpv or OpenGL missing, an
// older interface) is tried once: every later call gives the same failure.
namespace mediaengineloader {

// The folders searched, in order.
QStringList moduleFolders();
// Puts a module file of one's own in place of the search (tests, and
// anyone running from an unusual layout); empty brings the search back.
// Only before the first load.
void setModuleFile(const QString &path);

// A new engine whose picture sits in `parent`, or why there is none.
Expected<MediaEngine *> create(QWidget *parent);

} // namespace mediaengineloader
