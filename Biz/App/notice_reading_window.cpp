#include "Biz/App/notice_reading_window.h"

#include "UI/Mail/Session/session_list_actions.h"

namespace biz {

void openNoticeReadingWindow(const QString& key, const WANMail& mail) {
    // Through the reading windows the mail list opens, which widen a mail
    // to its conversation by the list's mode, and under the key that list
    // gives the same request: whoever opened the window first, it shows
    // the same.
    kvm::SessionReadingWindows& windows = *kvm::sessionActionEnvironment().reading;
    kvm::openDetachedWindow(windows, key, [&] { return windows.controllerForMail(mail, true); });
}

}  // namespace biz
