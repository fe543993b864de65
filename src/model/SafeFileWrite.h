// SafeFileWrite: the one way the program replaces a file it writes (decode
// files, the preferences file, exports, the report, count statistics).
//
// The new content goes to a temporary file beside the target; every write is
// checked, the data is flushed to the disk and the temporary file's size is
// compared with what was meant to be written; only then is it renamed over
// the target.  Any failure (a full file system, a file-size limit, a folder
// or anything else that is not a regular file in the target's place, a
// folder that does not exist) removes the temporary file and leaves the old
// file byte for byte as it was.  The reason returned is the system's own
// error text for the failing call.
//
// A symbolic link is followed: the file it names is replaced, the link stays.
// An existing file's permission bits are kept; a new file gets 0666 less the
// process's umask.  Plain function, any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace SafeFileWrite {

// Replaces (or creates) `path` with `bytes`.  True when the whole file is in
// place; false otherwise, with the reason in `*why` when given.
bool replace(const QString &path, const QByteArray &bytes, QString *why = nullptr);

} // namespace SafeFileWrite
