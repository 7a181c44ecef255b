#pragma once

#include <functional>

class QAbstractItemView;

namespace enterkey {

// Makes Enter (and Return) in `view` do `action`, as a double-click does,
// instead of passing the key on to the window.
void actOnEnter(QAbstractItemView *view, std::function<void()> action);

} // namespace enterkey
