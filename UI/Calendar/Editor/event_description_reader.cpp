/*
 * Shows an event's description by the route a mail takes: the event is wrapped in a view model,
 * the model is registered under a mail address, and the page is then asked to show that address.
 */
#include "UI/Calendar/Editor/event_description_reader.h"

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"

namespace kvm {

zorvel::KVMMailReaderView* makeEventDescriptionReader(QWidget* parent) {
    auto* reader = new zorvel::KVMMailReaderView(parent);
    reader->setAccessibleName(localized(QStringLiteral("calendar.compose.description")));
    reader->setBodyInset(zorvel::BodyInset{14, 22, 14, 22});
    reader->setLinkDispatch(readerLinkDispatch());
    return reader;
}

std::shared_ptr<MailDetailViewModel> showEventDescription(zorvel::KVMMailReaderView* reader, const WANCalendarEvent& event,
                                                          const QString& itemID,
                                                          const std::optional<WANAccount>& account) {
    if (!reader) return nullptr;
    auto model = MailDetailViewModel::viewModelWithCalendarEvent(event, itemID);
    model->setAccount(account);
    const zorvel::ReaderMailAddress address = MailDetailReaderMailSource::addressOf(*model);
    // Registration comes before showMail so that the page's request for the address can already
    // find its model. An address that is not valid is not registered, yet still goes to the page.
    if (address.isValid()) sharedReaderMailSource()->registerViewModel(address, model);
    reader->showMail(address);
    return model;
}

}  // namespace kvm
