// The calendar conversation's view: a scroll column of invitation cards
// (`KVMCalendarSessionCell`), one per invitation conversation of the
// calendar business conversation, newest first. Cards hold the reader's web
// view, so only the rows in and near the viewport have one (see
// `CalendarSessionListController`); the others are room of their measured
// height. A press on a card selects its row, shown as a table's row is:
// a rounded tint inset from the row's edges, around the card's frame.
// GUI thread.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <optional>

#include "UI/Calendar/Invitation/calendar_invitation_services.h"
#include "UI/Calendar/Invitation/calendar_session_list_controller.h"
#include "UI/Calendar/Invitation/kvm_calendar_mail_status_popup_button.h"
#include "UI/Calendar/Invitation/kvm_calendar_session_view_model.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/contact_card_seam.h"
#include "UI/Components/Common/kvm_table_row_view.h"

namespace zorvel {
class KVMMailReaderView;
}

namespace kvm::calendar {

// The calendar conversation's way to the core and the shell.
struct CalendarSessionEnvironment {
    InvitationServices services = bridgeInvitationServices();
    // The business conversation's children; `keep` lives as long as the list.
    std::function<std::pair<std::shared_ptr<acd::Model>, std::shared_ptr<void>>(const WANSession& session)> children;
    // The conversation's newest mail of that business key.
    std::function<WANMail(const QString& bizKey, const QString& sessionId)> readMail;
    std::function<void(const QString& text)> toast;
    // Opens the invitation's conversation in a reading window of its own.
    std::function<void(const WANSession& session)> openSession;
    // The address card of a person (p1's, by default).
    std::function<QWidget*(const QString& name, const QString& email)> makeContactCard;
    // Asks the display-name module for these people's names (address to the
    // name shown now); `learned` runs, on any thread, once it has answered
    // and its cache holds what it found.
    std::function<void(const WANDisplayNameMaps& people, std::function<void()> learned)> matchNames;
};
CalendarSessionEnvironment defaultCalendarSessionEnvironment();

class KVMCalendarSessionCell : public QWidget, public MTTokenFieldDelegate {
    Q_OBJECT

public:
    // The body's height less this, plus this, is the card's height.
    static constexpr double kBodyOffset = 435 - 96;
    // Where the card's frame sits in its row: inside the row's selection
    // (`KVMCalendarSessionViewController::rowView`), whose tint shows
    // around it, this much wide.
    static constexpr int kSelectionRim = 4;
    static QMargins boxMargins();

    KVMCalendarSessionCell(const CalendarSessionEnvironment& environment, QWidget* parent = nullptr);
    ~KVMCalendarSessionCell() override;

    void setupWithViewModel(std::shared_ptr<KVMCalendarSessionViewModel> viewModel, uint32_t row);
    KVMCalendarSessionViewModel* viewModel() const { return viewModel_.get(); }
    uint32_t row() const { return row_; }
    double cellHeight() const { return bodyHeight_ + kBodyOffset; }

    std::function<void(KVMCalendarSessionCell* cell, double height)> heightDidChange;
    std::function<void(KVMCalendarSessionCell* cell)> responseStatusChanged;
    // A press on the card that none of its controls takes (its text too,
    // which the press may start selecting).
    std::function<void(KVMCalendarSessionCell* cell)> pressed;

    QLabel* subjectLabel() const { return subject_; }
    QLabel* senderNameLabel() const { return sender_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* suspendButton() const { return suspend_; }
    QPushButton* declineButton() const { return decline_; }
    KVMCalendarMailStatusPopupButton* statusButton() const { return status_; }
    QPushButton* showOriginMailButton() const { return showMail_; }
    QToolButton* senderAvatarButton() const { return avatar_; }
    // The address card last opened from the avatar.
    QWidget* contactCard() const { return contactCard_.card(); }
    zorvel::KVMMailReaderView* readerView() const { return reader_; }

    // ---- the attendee fields
    std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QColor> colorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> titleColorForToken(MTTokenFieldTokens&, const QVariant&) override;
    // Copy the address, write a mail, add to the contacts.
    std::optional<QMenu*> menuForToken(MTTokenFieldTokens&, const QVariant& object, int) override;
    MTTokenField* requiredTokenField() const { return required_; }
    MTTokenField* optionalTokenField() const { return optional_; }

    // Lets go of the invitation shown, before the card is bound to another
    // row: nothing of it shows, and late answers of it change nothing.
    void prepareForReuse();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(int status);
    void fitAttendees();
    QString senderLine() const;

    CalendarSessionEnvironment environment_;
    std::shared_ptr<KVMCalendarSessionViewModel> viewModel_;
    uint32_t row_ = 0;
    double bodyHeight_ = 400 - kBodyOffset;
    bool initialed_ = false;
    bool compactAnswers_ = false;
    // The date block, its rule and the invitation, side by side.
    QHBoxLayout* columns_ = nullptr;
    QString boundSession_;
    QLabel* month_;
    QLabel* day_;
    QLabel* weekDay_;
    QLabel* subject_;
    QLabel* sender_;
    QLabel* requiredTitle_;
    MTTokenField* required_;
    QLabel* optionalTitle_;
    MTTokenField* optional_;
    QLabel* more_;
    QLabel* timeTitle_;
    QLabel* time_;
    QLabel* locationTitle_;
    QLabel* location_;
    QPushButton* accept_;
    QPushButton* suspend_;
    QPushButton* decline_;
    KVMCalendarMailStatusPopupButton* status_;
    QPushButton* showMail_;
    QToolButton* avatar_;
    ShownContactCard contactCard_;
    zorvel::KVMMailReaderView* reader_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class KVMCalendarSessionViewController : public QScrollArea, public CalendarSessionListView {
    Q_OBJECT

public:
    KVMCalendarSessionViewController(WANSession session, CalendarSessionEnvironment environment,
                                     QWidget* parent = nullptr);
    ~KVMCalendarSessionViewController() override;
    // Behind the cards (and of a holder shown in the view's place).
    static constexpr QColor kBackground{250, 250, 250};

    // How many cards that left the band are kept to be bound again.
    static constexpr size_t kSpareCards = 4;
    // A row's look: its selection tinted `t8Color` in a rectangle rounded
    // by 8, 5 in from the top and bottom, 7 from the left and 12 from the
    // right; no separator.
    static KVMTableRowView rowView();

    CalendarSessionListController& controller() { return *controller_; }
    // The cards alive now, by row.
    const std::map<uint32_t, KVMCalendarSessionCell*>& liveCards() const { return cards_; }
    QLabel* emptyLabel() const { return empty_; }
    // The selected row, if any; selecting one deselects the other.
    std::optional<uint32_t> selectedRow() const { return selectedRow_; }
    void selectRow(uint32_t row);
    // Where a row lies in the list's content.
    QRect rowRect(uint32_t row) const;

    // ---- CalendarSessionListView
    void reloadAllRows() override;
    void rowHeightChanged(uint32_t row) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes cards for the rows of the band, releases the others, places all.
    void updateBand(bool rebind);
    void placeCards();

    class Rows;

    WANSession session_;
    CalendarSessionEnvironment environment_;
    Rows* content_;
    QLabel* empty_;
    std::map<uint32_t, KVMCalendarSessionCell*> cards_;
    // Cards that left the band, hidden, kept to be bound to rows that come
    // into it: a card made and dropped per row scrolled by would leave the
    // web engine's memory of every page it made.
    std::vector<KVMCalendarSessionCell*> spare_;
    std::unique_ptr<CalendarSessionListController> controller_;
    std::optional<uint32_t> selectedRow_;
    bool placing_ = false;
    bool reloadPending_ = false;
};

}  // namespace kvm::calendar
