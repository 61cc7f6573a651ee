#include "Biz/Navigator/Window/navigator_mail_panes.h"

#include "UI/Mail/Session/mail_page_view.h"

namespace biz {

QWidget* navigatorMailPane(mailsession::KVMMailPageViewController& page, NavigatorView::Pane pane) {
    switch (pane) {
    case NavigatorView::Pane::MailFolders: return page.splitContainerView1();
    case NavigatorView::Pane::MailSessions: return page.splitContainerView2();
    case NavigatorView::Pane::MailReader: return page.splitContainerView3();
    case NavigatorView::Pane::MailInvitations: return page.calendarColumn();
    default: return nullptr;
    }
}

}  // namespace biz
