/*
 * Works out from the settings whether the icon is shown and where the unread count appears.
 * `shown_` makes the show hook fire only on a change, while the badges are sent out again at each
 * update.
 */
#include "Biz/Desktop/status_item.h"

#include <algorithm>

#include "Biz/Desktop/desktop_notifier.h"

namespace biz {

StatusItem::StatusItem(Hooks hooks) : hooks_(std::move(hooks)) {}

void StatusItem::start() {
    if (mode(hooks_.appIconMode, 0) == 1) {
        disable();
    } else {
        enable();
    }
    // Still needed when the icon is off, since the launcher may carry the count.
    updateBadge();
}

void StatusItem::stop() {
    disable();
    // `disable` leaves the badges alone, so they are cleared separately.
    removeBadge();
}

void StatusItem::appIconModeChanged() {
    if (mode(hooks_.appIconMode, 0) == 0) {
        enable();
    } else {
        disable();
    }
}

void StatusItem::enable() {
    if (shown_) return;
    shown_ = true;
    if (hooks_.showStatusItem) hooks_.showStatusItem(true);
    updateBadge();
}

void StatusItem::disable() {
    if (!shown_) return;
    shown_ = false;
    if (hooks_.showStatusItem) hooks_.showStatusItem(false);
}

void StatusItem::removeBadge() {
    if (hooks_.setStatusBadge) hooks_.setStatusBadge(QString());
    if (hooks_.setLauncherCount) hooks_.setLauncherCount(0);
}

void StatusItem::updateBadge() {
    const qint64 show = mode(hooks_.badgeShowMode, 2);
    if (!hooks_.hasAccount || !hooks_.hasAccount() || show == 3) {
        removeBadge();
        return;
    }
    const auto& counter = mode(hooks_.badgeCountMode, 0) == 1 ? hooks_.allFoldersUnread : hooks_.inboxUnread;
    const qint64 count = counter ? std::max<qint64>(counter(), 0) : 0;
    // The place the mode leaves out is sent 0, which clears an older number: with 7 unread and
    // mode 1 the launcher gets 0 and the status item 7.
    if (hooks_.setLauncherCount) hooks_.setLauncherCount(show == 0 || show == 2 ? count : 0);
    if (hooks_.setStatusBadge) hooks_.setStatusBadge(DesktopNotifier::badgeText(show == 1 || show == 2 ? count : 0));
}

}  // namespace biz
