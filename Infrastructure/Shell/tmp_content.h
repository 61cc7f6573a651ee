// A background store of texts the program keeps for itself in its
// temporary folder (the compose window's content at each local save). Any
// thread; the writes run on one background thread, in call order.
//
// What is kept there is a mail being written, and the program keeps no mail
// in the clear on disk: the program's folder gets the text only as the
// installed sealer turns it (the installation's backup key); without a
// sealer, or when sealing fails, nothing is written there.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace biz {

// Writes `content` (UTF-8, sealed, atomically, 0600) to the file named by
// the MD5 of `key` in `folder`, in the background, one write after another
// in call order; an empty key or content writes nothing, a failed write is
// ignored.
void saveTmpContent(const QString& folder, const QString& key, const QString& content);
// The same, sealed, in the program's temporary folder (`applicationTmpDir`
// of the application's name).
void saveTmpContent(const QString& key, const QString& content);
// Turns the UTF-8 text into what is stored; an empty answer stores nothing.
// Installed by the shell at start (empty: uninstalled); called on the
// background thread.
using TmpContentSealer = std::function<QByteArray(const QByteArray& plain)>;
void installTmpContentSealer(TmpContentSealer sealer);
// Waits for the background writes so far (tests, and the end of the program).
void flushTmpContent();

}  // namespace biz
