// The settings of the pages we fill ourselves (the reader's body page and
// the compose editors): the mail's own scripts never run, ours run in the
// application world; no plug-ins, storage, clipboard, windows, drops that
// navigate or remote requests from local content; nothing they may ask
// of the program is granted.
#pragma once

#include <QUrl>
#include <functional>

class QWebEnginePage;
class QWebEngineSettings;

namespace zorvel {

void lockPageSettings(QWebEngineSettings& settings);

// Refuses what such a page may ask of the program: permissions, full
// screen, protocol handlers, file-system access. A link that asks for a
// window of its own is a click on it like any other (`linkClicked`, only
// when the user asked); the window never opens.
void refusePageRequests(QWebEnginePage& page, std::function<void(const QUrl&)> linkClicked);

}  // namespace zorvel
