// The program's presence outside its windows, without widgets: whether the
// status item (the tray icon) is shown, and the unread count on it and on
// the launcher. The settings' modes and the unread counts are read through
// hooks, and what is shown goes out through them, so that the decisions are
// tested headless.
//
// appIconMode: 1 no status item, 0 shown; at `start` any other value shows
// it, on a later change only 0 does. badgeShowMode: 0 launcher only, 1
// status item only, 2 both, 3 none. badgeCountMode: 1 the unread mails of
// all mail folders, else those of the inbox.
#pragma once

#include <QString>
#include <functional>

namespace biz {

class StatusItem {
public:
    struct Hooks {
        std::function<bool()> hasAccount;
        std::function<qint64()> appIconMode;
        std::function<qint64()> badgeShowMode;
        std::function<qint64()> badgeCountMode;
        std::function<qint64()> inboxUnread;
        std::function<qint64()> allFoldersUnread;
        std::function<void(bool shown)> showStatusItem;
        // The status item's badge text ("" for none).
        std::function<void(const QString& text)> setStatusBadge;
        // The launcher's count (0 hides it).
        std::function<void(qint64 count)> setLauncherCount;
    };
    explicit StatusItem(Hooks hooks);

    // After a sign-in: the status item by the icon mode, then the badges.
    void start();
    // At sign-out: the status item hidden and both badges cleared; the next
    // `start` shows them again by the modes.
    void stop();
    // Both badges from the current counts and modes; none without an account.
    void updateBadge();
    void appIconModeChanged();
    void badgeShowModeChanged() { updateBadge(); }
    void badgeCountModeChanged() { updateBadge(); }

    bool statusItemShown() const { return shown_; }

private:
    void enable();
    void disable();
    void removeBadge();
    qint64 mode(const std::function<qint64()>& hook, qint64 fallback) const { return hook ? hook() : fallback; }

    Hooks hooks_;
    bool shown_ = false;
};

}  // namespace biz
