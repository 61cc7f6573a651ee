/*
 * Maps navigator panes to the columns of an existing mail page, which the returned function does
 * not own.
 */
#include "Biz/Navigator/Window/navigator_mail_panes.h"

#include <QPointer>

#include "UI/Mail/Session/mail_page_view.h"

namespace biz {

std::function<QWidget*(NavigatorView::Pane)> navigatorMailPanes(mailsession::KVMMailPageViewController& page) {
    // Called for its effect; the column itself is fetched again when its pane is requested.
    page.calendarColumn();
    QPointer<mailsession::KVMMailPageViewController> held(&page);
    return [held](NavigatorView::Pane pane) -> QWidget* {
        // QPointer turns null when the page is deleted, so a later call gets no column.
        if (!held) return nullptr;
        switch (pane) {
        case NavigatorView::Pane::MailFolders: return held->splitContainerView1();
        case NavigatorView::Pane::MailSessions: return held->splitContainerView2();
        case NavigatorView::Pane::MailReader: return held->splitContainerView3();
        case NavigatorView::Pane::MailInvitations: return held->calendarColumn();
        default: return nullptr;
        }
    };
}

}  // namespace biz
