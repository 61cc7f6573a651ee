// The event editor's widget (`KVMCalendarComposeViewController3`'s view): a
// scrolling column of areas (organizer, subject, location, time, attendees,
// attachments, description, buttons), each a row of its own height, shown
// as the controller says, on white with rounded corners. It implements `EventEditorView` and hands every edit to the
// controller. Every control has an accessible name. GUI thread.
#pragma once

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

#include "UI/Calendar/Editor/event_editor_controller.h"
#include "UI/Components/Common/MTTokenField/mt_token_field_tokens.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "UI/Mail/Compose/attendee_completion.h"
#include "UI/Mail/Compose/compose_editor_view.h"

class QShortcut;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class MTTokenField;
class KVMPopUpButton;

namespace zorvel {
class KVMMailReaderView;
}

namespace kvm {

class CalendarFolderChooser;
class KVMChooseCalendarFolderMenuItemView;
class EventDateView;

// The named image of an attendee's answer ("invite_accept_green_16",
// "invite_notsure_yellow_16", "invite_refuse_red_16"), 16 × 16; none for
// `None`.
inline constexpr int kAttendeeStatusImageSide = 16;
QImage attendeeStatusImage(EventEditorController::StatusIcon icon);
// The add button's paper clip ("send_ add_attachment_16"), 16 × 16.
QImage addAttachmentImage();

class EventEditorWidget final : public QWidget,
                                public EventEditorView,
                                private MTTokenFieldDelegate,
                                private WANAttendeeCompletionFromContactsDelegate,
                                private compose::ComposeEditorDelegate,
                                private attachment::WANAttachmentsListViewDelegate {
    Q_OBJECT

public:
    // The controller lives as long as the widget.
    // `editableDescription` off: the description shows in the reader's page
    // and is saved as loaded (a preview inside another window, whose field
    // keeps the keyboard).
    // The view's corners are rounded by this much.
    static constexpr double kCornerRadius = 8;

    EventEditorWidget(std::unique_ptr<EventEditorController> controller, QWidget* parent = nullptr,
                      std::shared_ptr<AttendeeSearchSeams> searches = nullptr, bool editableDescription = true);
    ~EventEditorWidget() override;

    EventEditorController& controller() { return *controller_; }
    // Loads the fields; `now` for a new event's time. A window's editor
    // then gives the subject the keyboard; one shown inside another screen
    // leaves the focus where it is. A new event's description starts as
    // `newDescription` (the fields of a refused send come back with it).
    void load(const QDateTime& now = QDateTime::currentDateTime(), bool takeFocus = true,
              const QString& newDescription = {});
    // Fills the fields again from what the editor was opened with: an
    // existing event's as loaded; a new event's time and description start
    // over, while what was typed in its other fields stays. The
    // shared-folder lock stays as it is. No host asks for it yet.
    void resetData(const QDateTime& now = QDateTime::currentDateTime());
    // What a host asks before it closes the editor: an invitation's may go
    // when its window stops being active, an editor that writes may not.
    // None of the present hosts (its window, the search preview) asks.
    bool shouldCloseWindowWhenResignActive() const { return controller_->shouldCloseWindowWhenResignActive(); }
    bool shouldSave() const { return controller_->shouldSave(); }
    void setSendShortcut(const QKeySequence& keys);
    // What closes the editor's host; unset, the window the editor stands
    // in closes (the quick search's, for its preview).
    std::function<void()> onClose;

    // EventEditorView.
    void refresh() override;
    void prepareBody(bool unwrap, bool includeInline, BodyAnswer done) override;
    bool descriptionChanged() const override { return descriptionChanged_; }
    bool sendEnabled() const override;
    void lockInputs() override;
    void unlockInputs() override;
    void askScope(const QString& subject, std::function<void(int code)> answer) override;
    void closeEditor() override;

    // The controls, for tests and hosts.
    QLineEdit* subjectField() const { return subject_; }
    QLineEdit* locationField() const { return location_; }
    MTTokenField* attendeeField() const { return attendees_; }
    EventDateView* dateView() const { return dateView_; }
    KVMButton* sendButton() const { return send_; }
    KVMButton1* acceptButton() const { return accept_; }
    KVMButton1* tentativeButton() const { return tentative_; }
    KVMButton1* declineButton() const { return decline_; }
    QComboBox* responsePopUp() const { return response_; }
    KVMPopUpButton* folderButton() const { return folder_; }
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    // The chosen folder as the pop-up shows it, over the pop-up's title.
    KVMChooseCalendarFolderMenuItemView* chosenFolderView() const { return chosenFolder_; }
    // The folder list in a popover at `at` (in this view); a pick becomes
    // the event's folder and closes it.
    CalendarFolderChooser* showFolderChooser(const QPoint& at);
    KVMButton1* addAttachmentButton() const { return addAttachment_; }
    attachment::WANAttachmentsListView* attachmentList() const { return attachmentList_; }
    QLabel* organizerLabel() const { return organizer_; }
    // The organizer's picture beside the organizer line.
    QLabel* ownerAvatarView() const { return ownerAvatar_; }
    // The read-only description (attendee mode and previews); null where
    // the description is edited.
    zorvel::KVMMailReaderView* descriptionReader() const { return readOnlyBody_; }
    // The row of an area (the description's own view for its area).
    QWidget* areaWidget(int area) const;
    // An area's row height: the organizer 49, the subject its field (at
    // least 27) with the room above and below it, the location its field
    // + 28, the time the date block, the attendees their field + 24, the
    // attachments their band + 8, the description its height, the buttons
    // 60. 0 for anything else.
    double areaHeight(int area) const;
    // The sum of the shown areas' heights, at most the screen's − 150.
    double viewHeight() const;
    // The folder pop-up's item width: the widest folder name in `r12Font`
    // + 36, 200 when that is 0.
    int folderItemWidth() const;
    // A file panel's choice, as the add button hands it on.
    void addFiles(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // MTTokenFieldDelegate.
    std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QString> valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> colorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> titleColorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QImage> attachImageForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QVariantList> shouldAddTokens(MTTokenFieldTokens&, const QVariantList&, int) override;
    bool didRemoveTokens(MTTokenFieldTokens&, const QVariantList&) override;
    std::optional<QMenu*> menuForToken(MTTokenFieldTokens&, const QVariant&, int) override;
    std::optional<QVariant> representedObjectForEditingString(MTTokenFieldTokens&, const QString&) override;
    // WANAttendeeCompletionFromContactsDelegate.
    QVariant selectAnContactFromResults(const QString& email, const QString& name) override;
    bool isRepresentedObjectsExistedEmail(const QVariantList& objects, const QString& email) override;
    // compose::ComposeEditorDelegate.
    QList<zorvel::KVMInlineImageSource> inlineResources() override;
    void webFrameHeightDidUpdate(double height) override;
    void contentDidChanged() override { descriptionChanged_ = true; }
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool isBigAttachment) override;
    void didEnsureInlineImages(const QStringList& cids) override;
    // attachment::WANAttachmentsListViewDelegate.
    void removeAttachments(const QList<WANAttachmentViewModelPtr>& removed) override;

    void build();
    void applyMode();
    void refreshAreas();
    void loadDescription();
    void showReadOnlyDescription();
    // Once, on the next turn: a row whose content changed its size.
    void refreshAreasLater();
    void fitFolderButton();
    void refreshFolders();
    void refreshAttachments();
    void chooseFiles();
    void focusNext(QObject* from);

    std::unique_ptr<EventEditorController> controller_;
    std::unique_ptr<WANAttendeeCompletionFromContacts> completion_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QList<QWidget*> areas_;
    QLabel* ownerAvatar_ = nullptr;
    QString ownerAvatarEmail_;
    QLabel* organizer_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QLineEdit* location_ = nullptr;
    EventDateView* dateView_ = nullptr;
    MTTokenField* attendees_ = nullptr;
    void afterTokenChange();
    attachment::WANAttachmentsListView* attachmentList_ = nullptr;
    compose::ComposeEditorView* body_ = nullptr;
    // The description of an invitation or a preview, and what its page is
    // served from.
    QScrollArea* descriptionScroll_ = nullptr;
    zorvel::KVMMailReaderView* readOnlyBody_ = nullptr;
    std::shared_ptr<MailDetailViewModel> descriptionModel_;
    KVMButton1* addAttachment_ = nullptr;
    KVMPopUpButton* folder_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    KVMChooseCalendarFolderMenuItemView* chosenFolder_ = nullptr;
    KVMButton* send_ = nullptr;
    QShortcut* sendKey_ = nullptr;
    KVMButton1* accept_ = nullptr;
    KVMButton1* tentative_ = nullptr;
    KVMButton1* decline_ = nullptr;
    QComboBox* response_ = nullptr;
    QList<WANFolder> folders_;
    QSet<QWidget*> disabledViews_;
    QSet<QWidget*> uneditableViews_;
    // A new event's description as it was opened with, for `resetData`.
    QString newDescription_;
    bool refreshQueued_ = false;
    bool descriptionChanged_ = false;
    bool locked_ = false;
    bool editableDescription_ = true;
};

}  // namespace kvm
