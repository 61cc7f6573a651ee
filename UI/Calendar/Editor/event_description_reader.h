// An event's description shown read only, as the reader shows a mail: in
// its locked page after its sanitiser, so that no script runs and nothing
// but the event's own pictures loads; links go to the reader's link
// dispatch. The editors show an invitation's description in one. GUI
// thread.
#pragma once

#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"

class QWidget;
namespace zorvel {
class KVMMailReaderView;
}

namespace kvm {

// A reader page with the description's insets (14 above and below, 22 at
// the sides).
zorvel::KVMMailReaderView* makeEventDescriptionReader(QWidget* parent);
// Shows the event's description (its calendar item `itemID` hosts its
// pictures) in `reader`; the view model it shows, for the caller to keep
// while the page shows it.
std::shared_ptr<MailDetailViewModel> showEventDescription(zorvel::KVMMailReaderView* reader, const WANCalendarEvent& event,
                                                          const QString& itemID,
                                                          const std::optional<WANAccount>& account);

}  // namespace kvm
