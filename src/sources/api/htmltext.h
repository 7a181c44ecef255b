#pragma once

#include <QString>
#include <QStringView>

namespace sources {

// A synopsis given as HTML, as plain text: tags dropped, character
// references decoded, paragraphs and line breaks (<p>, <br>, <div>, <li> and
// the page's own line ends) kept as "\n". Every line is trimmed and empty
// lines are left out. Linear in the size of the text.
QString htmlToPlainText(QStringView html);

} // namespace sources
