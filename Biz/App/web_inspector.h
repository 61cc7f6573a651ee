// The developer menu's web inspector: with the stored switch on, "Open Web
// Inspector" shows the web engine's developer tools for the web view that
// has the focus (else the first one shown in the window), in a window of
// their own. GUI thread.
#pragma once

#include <QMenu>
#include <QSettings>
#include <QWidget>
#include <memory>

namespace biz::web_inspector {

constexpr const char* kSwitchKey = "WebKitDeveloperExtras";

// The switch and the command, added to `menu`; the command is enabled
// while the switch is on.
void addTo(QMenu* menu, const std::shared_ptr<QSettings>& store, QWidget* window);
// The tools' window for the web view of `window`; null when it shows none.
QWidget* open(QWidget* window);

}  // namespace biz::web_inspector
