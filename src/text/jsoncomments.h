#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Lists written by hand for the TV-box apps are JSON with the comments and
// the loose commas those apps accept: "// ..." to the end of a line,
// "/* ... */" blocks, and a comma right before "}" or "]". A "//" or "/*"
// inside a string is text, not a comment.
namespace textfile {

// `json` with every comment and every such comma blanked out with spaces
// (line breaks inside a block stay), so that it reads as plain JSON and a
// reader's error offset still points into the original text. A block left
// open runs to the end. One pass over the bytes.
QByteArray withoutJsonComments(QByteArrayView json);

} // namespace textfile
