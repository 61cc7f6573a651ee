// The reading windows the mail list opens (Return, a double click): each
// conversation or mail in a detached reader window of its own. The list's
// window manager keeps one per key and brings it to the front when asked
// again. GUI thread.
#pragma once

#include <QtGlobal>
#include <functional>

#include "UI/Mail/Session/session_windows.h"

namespace kvm {

class DetachedReadingWindows final : public SessionReadingWindows {
public:
    // `mailShowMode`: the settings' mail show mode, 0 conversations and 1
    // single mails (empty: conversations).
    explicit DetachedReadingWindows(std::function<qint64()> mailShowMode = {})
        : mailShowMode_(std::move(mailShowMode)) {}

    QObject* controllerForSession(const WANSession& session) override;
    // With `showSession` while the mail list shows conversations, the
    // mail's whole conversation when the mail belongs to one.
    QObject* controllerForMail(const WANMail& mail, bool showSession) override;
    void showWindow(QObject* controller) override;
    void bringToFront(QObject* controller) override;

private:
    std::function<qint64()> mailShowMode_;
};

}  // namespace kvm
