// The settings of the pages we fill ourselves (the reader's body page and
// the compose editors): the mail's own scripts never run, ours run in the
// application world; no plug-ins, storage, clipboard, windows, drops that
// navigate or remote requests from local content.
#pragma once

class QWebEngineSettings;

namespace zorvel {

void lockPageSettings(QWebEngineSettings& settings);

}  // namespace zorvel
