// The compose window: the header with the address fields and the subject,
// the attachment list (the editable strip of chips), the formatting
// toolbar, the editor page, the send button and the tips, around one `ComposeWindowController` that holds every
// decision. Small adapters in compose_window.cpp turn the widgets into the
// controller's views.
//
// A window deletes itself once it has closed. Closing asks the controller,
// which discards, saves or asks first; the close after a send or a closing
// save fades the window out in 0.6 s and keeps its frame for the next
// compose window. The window's own controller of the shared window kind
// (`KVMMailComposeWindowController`) restores the frame, keeps it each time
// the window stops being active and when it closes, holds Ctrl+W and tells
// the page tracker.
//
// GUI thread.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QKeySequence>
#include <QPushButton>
#include <QSettings>
#include <QWidget>
#include <functional>
#include <memory>

#include "UI/Components/Common/wan_base_window_controller.h"
#include "UI/Mail/Compose/compose_window_controller.h"
#include "UI/Mail/Session/session_windows.h"

class QHBoxLayout;
class QScrollArea;
class QShortcut;

namespace kvm::attachment {
class KVMSimpleAttachmentView;
class WANAttachmentsListView;
}

namespace biz {
class UISettingCenter;
}

class WANCompanyContactQuery;
class WANWebCompose;

// Every compose window's frame is remembered under this class's name
// ("quenrak_window_state_KVMMailComposeWindowController"), which is why it
// stands outside the namespace.
class KVMMailComposeWindowController final : public WANBaseWindowController {
    Q_OBJECT

public:
    using WANBaseWindowController::WANBaseWindowController;
};

namespace compose {

class AutoSendTipView;
class ComposeDialogPrompts;
class ComposeEditorView;
class ComposeHeaderWidget;
class FormatToolbar;
class H5AppInterceptor;
class WebComposeRequests;

// What the program hands every compose window; empty members do without
// (documented at `ComposeEnvironment`).
struct ComposeProgram {
    // The settings store ("values.HotKey.Compose.Send",
    // "UISetting.values.ShowAtMentionWarning"); null: none kept.
    std::shared_ptr<QSettings> settings;
    // The first signed-in account; empty: none.
    std::function<std::shared_ptr<wan::Account>()> firstAccount;
    // The signed-in account of an address; empty or null: none. A picture
    // copied from a mail is read with the account that mail belongs to.
    std::function<std::shared_ptr<wan::Account>(const QString& address)> signedInAccount;
    // The company directory summary the editor page asks for (its
    // department map, numbers of mailing groups and accounts); empty: the
    // account's own, from its web start-up object.
    std::function<std::shared_ptr<WANCompanyContactQuery>(const std::shared_ptr<wan::Account>&)> companyDirectory;
    // The web-compose object the page's "AppInterceptor" asks; empty: the
    // account's own (mail compose type 0), none without an account.
    std::function<std::shared_ptr<WANWebCompose>(const std::shared_ptr<wan::Account>&)> webCompose;
    // How many accounts are signed in now; with two or more a window
    // offers the sender pop-up. Empty: one.
    std::function<int()> signedInAccountCount;
    // The account's setting centre (not owned; it outlives every window):
    // the default compose font the editor writes in and the default font
    // window stores. Null: the built-in default, stored nowhere.
    biz::UISettingCenter* settingCenter = nullptr;
    // Replaces parts of each window's environment (tests).
    std::function<void(ComposeEnvironment&)> adjust;
};
void setComposeProgram(ComposeProgram program);

// The account a picture copied from a mail is read with: the signed-in
// account of the address the copy names (the one the reader showed), the
// first account for a copy that names none, and none for an address no
// signed-in account has.
std::shared_ptr<wan::Account> accountOfCopiedMail(
    const QString& address, const std::function<std::shared_ptr<wan::Account>(const QString&)>& signedInAccount,
    const std::function<std::shared_ptr<wan::Account>()>& firstAccount);
const ComposeProgram& composeProgram();

// The one send shortcut of the compose window, the event editor and the
// contact editor, as `settings` keep it under "values.HotKey.Compose.Send"
// (portable text); Shift+Ctrl+Return when none is stored or `settings` is
// null. Windows read it again each time they become active, so a change in
// the preferences applies to windows already open.
QKeySequence sendShortcut(const QSettings* settings);
// Stores that default when `settings` hold no shortcut yet; a shortcut the
// user recorded stays.
void storeDefaultSendShortcut(QSettings* settings);

class ComposeWindow final : public QWidget, public ComposeWindowUI {
    Q_OBJECT

public:
    static constexpr const char* kSendShortcutKey = "values.HotKey.Compose.Send";
    static constexpr int kCloseAnimationMs = 600;

    explicit ComposeWindow(ComposeSource source, QWidget* parent = nullptr);
    ~ComposeWindow() override;

    // Makes a window for `source`, shows it and answers it.
    static ComposeWindow* open(ComposeSource source);

    ComposeWindowController& controller() { return *controller_; }
    KVMMailComposeWindowController& windowController() { return *windowController_; }
    ComposeHeaderWidget* header() const { return header_; }
    FormatToolbar* toolbar() const { return toolbar_; }
    ComposeEditorView* editor() const { return editor_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* addAttachmentsButton() const { return addAttachments_; }
    AutoSendTipView* autoSendTip() const { return autoSendTip_; }
    QLabel* autoSaveTipLabel() const { return autoSaveTip_; }
    QLabel* saveDraftSuccessTip() const { return savedTip_; }
    QWidget* attachmentArea() const { return attachmentArea_; }
    QLabel* attachmentTitleLabel() const { return attachmentTitle_; }
    QLabel* savedDraftIndicator() const { return savedIndicator_; }
    kvm::attachment::WANAttachmentsListView* attachmentList() const { return attachmentList_; }
    // The chips' texts in order (file name and size), for tests.
    QStringList attachmentTexts() const;
    // The chips in order.
    QList<kvm::attachment::KVMSimpleAttachmentView*> attachmentChips() const;
    ComposeDialogPrompts& prompts() { return *prompts_; }
    // The object a window manager keeps for this window: it hears the
    // window's close only once the window really closes (a close the
    // controller holds back for a question is not one), and goes with it.
    QObject* closeHandle();

    // ---- ComposeWindowUI
    void setWindowTitle(const QString& title) override;
    void setSendEnabled(bool enabled) override;
    bool isSendEnabled() const override;
    void setSenderPopupHidden(bool hidden) override;
    void setSenderItems(const QStringList& senders) override;
    void setSenderTitle(const QString& title) override;
    void setAutoSaveTipVisible(bool visible) override;
    void showSavedDraftTip(const QString& text) override;
    void showAutoSendTip(bool isDraft) override;
    void hideAutoSendTip() override;
    void setAttachmentListHidden(bool hidden) override;
    void refreshAttachments(const QList<WANAttachmentViewModelPtr>& rows) override;
    void updateAttachmentProgress(const WANAttachmentViewModelPtr& row, double progress) override;
    void updateAttachmentError(const WANAttachmentViewModelPtr& row, qint64 code, const QString& error) override;
    void animateClose(std::function<void()> closed) override;
    void closeWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class HeaderAdapter;
    class ToolbarAdapter;
    class AttachmentListLink;

    void placeAutoSendTip();
    // What Tab steps through, in order: the sender, the address fields, the
    // subject, the body, Send, the attachment buttons, the formatting bar,
    // the attachment list and the retry buttons of failed uploads; the last
    // leads to the first.
    QList<QWidget*> tabStops() const;
    bool moveTabFocus(bool next);
    // Shows the attachment list's area, as tall as its rows (a few at
    // most), or hides it when there are none or the list is hidden.
    void fitAttachmentArea();

    ComposeHeaderWidget* header_ = nullptr;
    FormatToolbar* toolbar_ = nullptr;
    ComposeEditorView* editor_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* addAttachments_ = nullptr;
    QShortcut* sendKey_ = nullptr;
    QLabel* autoSaveTip_ = nullptr;
    QLabel* savedTip_ = nullptr;
    QLabel* savedIndicator_ = nullptr;
    QScrollArea* attachmentScroll_ = nullptr;
    QWidget* attachmentArea_ = nullptr;
    QLabel* attachmentTitle_ = nullptr;
    kvm::attachment::WANAttachmentsListView* attachmentList_ = nullptr;
    std::unique_ptr<AttachmentListLink> attachmentLink_;
    bool listHidden_ = false;
    AutoSendTipView* autoSendTip_ = nullptr;
    std::unique_ptr<ComposeDialogPrompts> prompts_;
    std::unique_ptr<ComposeEditorUI> editorAdapter_;
    std::unique_ptr<HeaderAdapter> headerAdapter_;
    std::unique_ptr<ToolbarAdapter> toolbarAdapter_;
    // Outlives the page's "AppInterceptor", which the editor owns and
    // unbinds when it is cleared.
    std::unique_ptr<WebComposeRequests> pageRequests_;
    QPointer<H5AppInterceptor> interceptor_;
    std::unique_ptr<ComposeWindowController> controller_;
    KVMMailComposeWindowController* windowController_ = nullptr;
    QPointer<QObject> closeHandle_;
    bool closeApproved_ = false;
    bool animating_ = false;
};

// The mail list's and the reading pane's compose windows: one window per
// command and mail, kept by the detached-window manager under its key.
class ComposeSessionWindows final : public kvm::SessionComposeWindows {
public:
    QObject* controllerFor(Kind kind, const WANMail& mail) override;
    void showWindow(QObject* controller) override;
    void bringToFront(QObject* controller) override;
    // The source a list command composes from.
    static ComposeSource sourceFor(Kind kind, const WANMail& mail);
};

// A "mailto" request (already split into fields) as what the window takes:
// each valid address a recipient of its kind, named by the name written
// with it ("Ann Lee <ann@x.test>"), the subject and the body as plain text.
ComposeSource sourceForMailto(const QStringList& to, const QStringList& cc, const QStringList& bcc,
                              const QString& subject, const QString& body);

// Reopens up to `maxCount` unsent mails of the account's composing folder,
// each in a window of its own, in the order the mail module gives them.
// `opened` (optional) hears the opened windows.
void restoreComposingMails(const WANAccount& account, int maxCount,
                           std::function<void(const QList<QObject*>&)> opened = {});

}  // namespace compose
