#include "UI/Mail/Session/session_list_selection.h"

#include <QListView>

#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_row_commands.h"
#include "UI/Mail/Session/session_search_mode.h"
#include "bridge/foundation/acd_item_model.h"

namespace kvm {

namespace {
constexpr qint64 kMoveOnDelayMs = 300;
}  // namespace

void SessionListSelection::changed() {
    if (list_.removingRows_) return;
    // While the results cover the conversations, the hidden table's
    // selection is kept for their return and tells no one; it is announced
    // once they show again.
    if (list_.search_->resultsShown()) return;
    const int row = list_.commands().chosenRow(*list_.sessionTableView());
    if (row < 0 || row >= list_.rows()->rowCount()) return;
    list_.currentSelectedRow_ = row;
    list_.firstOperatingRow_ = row;
    // A row put back where it was chosen is no new choice: it is not told
    // again. Any other choice ends the hold on rows taken out.
    if (list_.restoringSelection_) return;
    list_.forgetHeldSelection();
    if (!list_.keyMove_) {
        ++list_.keyMoveGeneration_;
        announceRow(row);
        return;
    }
    // A keyboard move: announced once the selection has rested.
    const quint64 generation = ++list_.keyMoveGeneration_;
    QPointer<SessionListSelection> self(this);
    uiClock().schedule(list_.keyRestMs_, this, [self, generation] {
        if (!self || generation != self->list_.keyMoveGeneration_) return;
        self->announceRow(static_cast<int>(self->list_.currentSelectedRow_));
    });
}

void SessionListSelection::announceRow(int row) {
    const QVariant object = list_.objectAtRow(row);
    if (object.metaType() == QMetaType::fromType<WANSession>()) {
        announceSession(object.value<WANSession>());
    } else if (object.metaType() == QMetaType::fromType<WANMail>()) {
        announceMail(object.value<WANMail>());
    }
}

void SessionListSelection::announceSession(const WANSession& session) {
    QVariant& chosen = list_.curSelectionDao_;
    if (chosen.metaType() == QMetaType::fromType<WANSession>() &&
        chosen.value<WANSession>().sessionID() == session.sessionID()) {
        return;
    }
    chosen = QVariant::fromValue(session);
    // The screen that shows the conversation (an invitation's takes the
    // keyboard as it opens) leaves the keyboard with the list that had it,
    // so that the next Down goes on from this row.
    QListView* table = list_.sessionTableView();
    const bool listHadKeyboard = table->hasFocus();
    list_.bus_.post(QString::fromLatin1(kSessionSelected), {{QStringLiteral("session"), QVariant::fromValue(session)}});
    if (listHadKeyboard && !table->hasFocus()) table->setFocus(Qt::OtherFocusReason);
    // The automatic first selection after a folder change is no visit.
    if (!list_.isInitialDefaultSelection_) list_.seams_.recordVisit(session);
    list_.isInitialDefaultSelection_ = false;
}

void SessionListSelection::announceMail(const WANMail& mail) {
    list_.curSelectionDao_ = QVariant::fromValue(mail);
    const bool shouldShowSession = !list_.isSearching() && list_.currentFilterType() != 1;
    QVariantMap info{{QStringLiteral("mail"), QVariant::fromValue(mail)},
                     {QStringLiteral("shouldShowSession"), shouldShowSession}};
    const QString& term = list_.searchTerm();
    if (!term.isEmpty() && (list_.searchScope() == 0 || list_.searchScope() == 1)) {
        info.insert(QStringLiteral("searchTerm"), term);
    }
    list_.bus_.post(QString::fromLatin1(kSessionSelected), info);
    list_.isInitialDefaultSelection_ = false;
}

void SessionListSelection::moveToNext() {
    const qint64 row = list_.firstOperatingRow_;
    QPointer<KVMMailSessionViewController> owner(&list_);
    uiClock().schedule(kMoveOnDelayMs, this, [owner, row] {
        if (!owner) return;
        // The list on screen moves on: the results while they cover the
        // conversations.
        SessionSearchMode& search = *owner->search_;
        const bool results = search.resultsShown();
        const int count = results ? search.rows()->rowCount() : owner->rows()->rowCount();
        if (row < 0 || row >= count) {
            owner->bus_.post(QString::fromLatin1(kMailNotificationSessionListEmpty));
            return;
        }
        if (results) search.selectRow(static_cast<int>(row));
        else owner->selectRow(static_cast<int>(row));
    });
}

}  // namespace kvm
