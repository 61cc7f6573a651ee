// The program's `ReaderMailSource`: a mail's body and inline image sources
// through the mail detail view model. The body is the stored one; when it is
// not stored yet, the view model fetches the mail's detail from the service,
// stores it and reads it again, so the page is served once the fetch is in.
// An inline image source keys the content id without "cid:". Beside the
// body the page is told what the view model says of the mail: whether its
// conversation shows more mails, its content type, whether it has big
// attachments, whether it is a draft, and the quoted or forwarded mail a
// draft keeps apart from its body until the service has joined them.
//
// A cell that already holds the mail's view model registers it, so the page
// is answered from that view model (its body, once read, is kept there);
// any other mail is read by item id for the first account.
//
// Threads: the GUI thread. Answers arrive on it too, unless the receiver
// went first.
#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_reader_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"

namespace kvm {

// What begins the item id of an event's own page; no mail's item id does.
inline constexpr char kCalendarEventPagePrefix[] = "calendar-event-";
// What begins the item id of the page of a mail the service has given no
// item id yet (a draft saved here only, its upload refused or waiting): its
// local id follows. No item id of the service's begins so.
inline constexpr char kLocalMailPagePrefix[] = "local-mail-";

class MailDetailReaderMailSource final : public zorvel::ReaderMailSource {
public:
    void load(const zorvel::ReaderMailAddress& mail, QObject* receiver, Done done) override;

    // The view model a mail's page is answered from while it lives.
    void registerViewModel(const zorvel::ReaderMailAddress& mail, const std::shared_ptr<MailDetailViewModel>& model);

    // The address of a view model's mail: the account's address (the first
    // account's when the view model holds none) and the item id, or for a
    // mail without one its local id (kLocalMailPagePrefix); invalid
    // without either. A view model of an event without a mail is addressed
    // by the event (kCalendarEventPagePrefix and its row id, or its
    // calendar's item id while it has none), so that its description is
    // served as a mail's body is.
    static zorvel::ReaderMailAddress addressOf(const MailDetailViewModel& model);

private:
    std::shared_ptr<MailDetailViewModel> viewModelFor(const zorvel::ReaderMailAddress& mail);

    QHash<QString, std::weak_ptr<MailDetailViewModel>> registered_;
};

// The shared source, made on first use; `installReaderMailSource` gives it to
// the readers' scheme handler (after the application object exists).
std::shared_ptr<MailDetailReaderMailSource> sharedReaderMailSource();
void installReaderMailSource();

// The reader's link seam in the program: every clicked link goes to the
// mail link dispatch.
zorvel::ReaderLinkDispatch readerLinkDispatch();

}  // namespace kvm
