#pragma once

#include "expected.h"

#include <QString>

// The program's text-file helpers, and the writer of its bundled resources.
//
// Text files (favourites, playlists) are UTF-8 without a byte-order mark,
// with CR LF line ends. Reading takes each line as UTF-8 and falls back to
// GB18030 for a line that is not valid UTF-8, so files written by the older
// Windows edition in the Simplified Chinese code page still read correctly.
namespace textfile {

// Removes \ / : * ? < > | and the double quote wherever they stand, stores the
// result back into `fileName` and returns it. Nothing else is changed.
QString CleanFileName(QString &fileName);

// The file's lines joined by CR LF, without a line end after the last line.
// A line ends at CR LF or at a lone CR; a lone LF stays part of its line.
// Empty when the file cannot be opened or read, or holds no lines.
QString ReadTextFile(const QString &filePath);

enum WriteMode { Replace = 0, Append = 1 };

// Writes `text` followed by CR LF to `filePath`. Replace swaps the whole file
// in one step, so a failed write leaves the old file whole. Append only ever
// adds at the end; when the write fails, the file is cut back to the size it
// had right before this write, never shorter. (A caller whose file other
// processes append to as well holds a lock around the write, as the
// favourites do.)
Expected<void> WriteTextFile(const QString &filePath, const QString &text, WriteMode mode);

// Replaces the file at `filePath` with `bytes` in one step: afterwards it holds
// either all of them or, after a failure, exactly what it held before. The
// reason reads "无法写入 <file name>: <what went wrong>". A folder or device in
// the file's place is never written into.
Expected<void> writeFileAtomically(const QString &filePath, QByteArrayView bytes);

// Writes the program's data resource of type "CUSTOM" with number
// `resourceId` (":/CUSTOM/<resourceId>") to `filePath`, byte for byte,
// replacing the file in one step.
Expected<void> SaveResource(const QString &filePath, int resourceId);

// Decodes one line of a text file: UTF-8 when valid, else GB18030.
QString decodeLine(QByteArrayView lineBytes);

} // namespace textfile
