// `KVMCalendarComposeViewController`'s view: the second, simpler event
// editor's form over its controller. Subject and place, the attendees in a
// token field (with their answers' icons outside create mode and a menu to
// copy an address or add it to the contacts), the date, repetition and
// reminder block, the description (edited in create and organizer mode,
// shown read-only to an attendee, where it loads nothing from outside),
// the calendar folder (shown, not choosable), the organizer line, the
// answer buttons of an unanswered invitation or the answer pop-up of an
// answered one, and the send button ("更新" when organising). No screen
// opens it. GUI thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "UI/Calendar/Editor/second_event_editor.h"
#include "UI/Components/Common/MTTokenField/mt_token_field_tokens.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "UI/Mail/Compose/attendee_completion.h"

class QComboBox;
class QFileDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;
class MTTokenField;
class KVMBrokenLineSeperator;
namespace zorvel {
class KVMMailReaderView;
}

namespace kvm {

class EventDateView;

class KVMCalendarComposeViewController final : public QWidget,
                                               private MTTokenFieldDelegate,
                                               private WANAttendeeCompletionFromContactsDelegate {
    Q_OBJECT

public:
    // `searches` feed the attendee suggestions (the mail and contact
    // modules' when null).
    explicit KVMCalendarComposeViewController(std::unique_ptr<SecondEventEditor> editor, QWidget* parent = nullptr,
                                              std::shared_ptr<AttendeeSearchSeams> searches = nullptr);
    ~KVMCalendarComposeViewController() override;

    SecondEventEditor& editor() { return *editor_; }
    // Fills the form from the editor's data again.
    void resetData();
    // A scroll view around the editor (480 × 380); the description is no
    // longer clamped once asked for.
    QScrollArea* wrappedScrollView();
    // The description's reported height: clamped to 50–150 while restricted.
    void webFrameHeightDidUpdate(double height);

    QLineEdit* titleTextField() const { return title_; }
    QLineEdit* locationTextField() const { return location_; }
    MTTokenField* recipientTokenField() const { return tokens_; }
    EventDateView* dateView() const { return dateView_; }
    // The description edited (create and organizer mode); an attendee
    // reads it in `descriptionReader` instead.
    QTextEdit* bodyView() const { return body_; }
    zorvel::KVMMailReaderView* descriptionReader() const { return reader_; }
    // The attendee field's suggestions (the first account's people).
    WANAttendeeCompletionFromContacts& autoCompletionSource() { return *completion_; }
    // The text the empty attendee field shows.
    QLabel* recipientPlaceholder() const { return placeholder_; }
    QLabel* recipientLabel() const { return recipientLabel_; }
    KVMBrokenLineSeperator* seperator() const { return seperator_; }
    KVMBrokenLineSeperator* topSeperator() const { return topSeperator_; }
    QComboBox* folderButton() const { return folder_; }
    QComboBox* changeResponseButton() const { return changeResponse_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* tentativeButton() const { return tentative_; }
    QPushButton* declineButton() const { return decline_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* addAttachmentButton() const { return addAttachment_; }
    // The file panel, made on the first add.
    QFileDialog* chooseFilePanel() const;
    QLabel* descLabel() const { return desc_; }
    // The token menu's entries for a token (test and keyboard access).
    QMenu* menuForTokenAt(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUI();
    void setupUIStatus();
    void setupUIData();
    void setupChangeResponseBtn();
    void close();
    void addAttachment();

    // MTTokenFieldDelegate.
    std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QString> valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QVariant> representedObjectForEditingString(MTTokenFieldTokens&, const QString& text) override;
    std::optional<QColor> colorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> titleColorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QImage> attachImageForToken(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QVariantList> shouldAddTokens(MTTokenFieldTokens&, const QVariantList& tokens, int) override;
    bool didRemoveTokens(MTTokenFieldTokens&, const QVariantList& tokens) override;
    std::optional<QMenu*> menuForToken(MTTokenFieldTokens&, const QVariant& object, int index) override;
    // WANAttendeeCompletionFromContactsDelegate.
    QVariant selectAnContactFromResults(const QString& email, const QString& name) override;
    bool isRepresentedObjectsExistedEmail(const QVariantList& objects, const QString& email) override;
    void showPlaceholderWhileEmpty();

    std::unique_ptr<SecondEventEditor> editor_;
    std::unique_ptr<WANAttendeeCompletionFromContacts> completion_;
    KVMBrokenLineSeperator* topSeperator_ = nullptr;
    KVMBrokenLineSeperator* seperator_ = nullptr;
    QLabel* placeholder_ = nullptr;
    zorvel::KVMMailReaderView* reader_ = nullptr;
    std::shared_ptr<MailDetailViewModel> readerModel_;
    QVBoxLayout* column_ = nullptr;
    QLabel* ownerAvatar_ = nullptr;
    QLabel* desc_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* location_ = nullptr;
    QLabel* recipientLabel_ = nullptr;
    MTTokenField* tokens_ = nullptr;
    EventDateView* dateView_ = nullptr;
    QTextEdit* body_ = nullptr;
    QComboBox* folder_ = nullptr;
    QComboBox* changeResponse_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* tentative_ = nullptr;
    QPushButton* decline_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* addAttachment_ = nullptr;
    QPointer<QFileDialog> chooseFilePanel_;
    QHBoxLayout* attendeeRow_ = nullptr;
    QPointer<QScrollArea> wrapped_;
    QPointer<QMenu> tokenMenu_;
    WANAttendeeToken attendeeOnMenu_;
};

}  // namespace kvm
