/*
 * Assembles the compose window from its header, attachment list, toolbar and editor, and puts a
 * ComposeWindowController in charge of them. The controller sees the parts through interfaces:
 * adapters pass its calls down to the widgets and carry the widgets' reports back up, while the
 * window itself serves as the frame. The constructor relies on its order: hooks from the shared
 * ComposeProgram record and the widgets come first, then the adapters, then the controller that
 * refers to them, and last its start. Closing takes two passes: a first close request is held back
 * and handed to the controller, and the approved one goes through. The functions at the end turn
 * replies, drafts, mailto links and mails still being composed into such windows.
 */
#include "UI/Mail/Compose/compose_window.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QLayout>
#include <QMimeData>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QToolButton>
#include <QVBoxLayout>

#include "Infrastructure/Shell/app_context_data.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"
#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "UI/Mail/Compose/compose_attachments.h"
#include "UI/Mail/Compose/compose_editor_adapter.h"
#include "UI/Mail/Compose/compose_editor_client.h"
#include "UI/Mail/Compose/compose_editor_view.h"
#include "UI/Mail/Compose/compose_header_view.h"
#include "UI/Mail/Compose/compose_prompts.h"
#include "UI/Mail/Compose/editor_page.h"
#include "UI/Mail/Compose/format_toolbar.h"
#include "UI/Mail/Compose/h5_compose_controller.h"
#include "UI/Mail/Compose/h5_compose_page.h"
#include "UI/Mail/Compose/paste_handler.h"
#include "big_attachment.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/web_container/wan_web_compose.h"
#include "bridge/web_container/wan_web_startup.h"

namespace compose {

namespace {

// The one mutable record behind `setComposeProgram` and `composeProgram`. As a function's static
// it is built on first use, so it exists whichever of the two is called first.
ComposeProgram& composeWindowProgram() {
    static ComposeProgram program;
    return program;
}

// Read by `sendShortcut` and written by `storeDefaultSendShortcut`; both must use the same key, or
// the stored default would never be found again.
constexpr const char* kSendShortcutSetting = "values.HotKey.Compose.Send";
// The address fields' preferred width until the window is resized.
constexpr int kFirstTokenFieldWidth = 660;

// At most this many rows of chips show at once; more scroll.
constexpr int kVisibleChipRows = 3;
constexpr int kSendButtonHeight = 28;
constexpr int kSavedIndicatorSide = 12;

// The gap between chips, across and down.
constexpr int kChipGap = 8;
// Around the chips inside their scrolled area.
constexpr QMargins kChipAreaMargins(24, 6, 24, 6);

// Answers of the company directory, handed to the GUI thread; nothing
// once the page's client is gone.
class DirectoryTextAnswer final : public WANAjaxCallback {
public:
    DirectoryTextAnswer(QPointer<QObject> guard, std::function<void(const QString&)> answer)
        : guard_(std::move(guard)), answer_(std::move(answer)) {}
    // The text is copied into the queued call because the reference may not outlive this one. The
    // guard is also the call's context object, so Qt drops the call if the client is destroyed
    // before the event loop delivers it.
    void call(const QString& text) override {
        QObject* guard = guard_.data();
        if (!guard) return;
        QMetaObject::invokeMethod(guard, [answer = answer_, text] { answer(text); }, Qt::QueuedConnection);
    }

private:
    QPointer<QObject> guard_;
    std::function<void(const QString&)> answer_;
};

// The same hand-over for the directory's counts. The 32-bit value is widened to the 64 bits the
// page's answer function takes.
class DirectoryNumberAnswer final : public WANWebIntCallback {
public:
    DirectoryNumberAnswer(QPointer<QObject> guard, std::function<void(qint64)> answer)
        : guard_(std::move(guard)), answer_(std::move(answer)) {}
    void call(qint32 value) override {
        QObject* guard = guard_.data();
        if (!guard) return;
        QMetaObject::invokeMethod(guard, [answer = answer_, value] { answer(value); }, Qt::QueuedConnection);
    }

private:
    QPointer<QObject> guard_;
    std::function<void(qint64)> answer_;
};

// The program's own hook wins and is asked even when there is no account. Otherwise the directory
// is looked up by the account's mail address. Null means there is no directory, and the
// constructor then leaves the page's directory hooks as they are.
std::shared_ptr<WANCompanyContactQuery> companyDirectoryOf(const ComposeProgram& program,
                                                           const std::shared_ptr<wan::Account>& account) {
    if (program.companyDirectory) return program.companyDirectory(account);
    if (!account) return nullptr;
    auto startup = WANWebStartup::GetStartupInstance(WANAccount(account).email());
    return startup ? startup->companyContactQuery() : nullptr;
}

}  // namespace

// The shortcut is kept as portable text, which does not change with the system's language. Without
// settings, or with nothing stored, the sequence is empty and the default, Ctrl+Shift+Return, is
// used, so callers always get a usable key.
QKeySequence sendShortcut(const QSettings* settings) {
    const QString stored = settings ? settings->value(QString::fromLatin1(kSendShortcutSetting)).toString() : QString();
    const QKeySequence keys = QKeySequence::fromString(stored, QKeySequence::PortableText);
    return keys.isEmpty() ? QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return) : keys;
}

// Writes the default only where nothing is stored, so a shortcut the user chose is never replaced.
// Calling `sendShortcut` with no settings yields the default itself, which keeps that key defined
// in one place.
void storeDefaultSendShortcut(QSettings* settings) {
    const QString key = QString::fromLatin1(kSendShortcutSetting);
    if (!settings || !settings->value(key).toString().isEmpty()) return;
    settings->setValue(key, sendShortcut(nullptr).toString(QKeySequence::PortableText));
}

// Finds the account whose mail a picture was copied from. Without an address the first account is
// assumed; with one, the signed-in accounts are asked before the first account is compared,
// ignoring case. An address that matches neither gives null rather than the first account, because
// a mail id means nothing in another account.
std::shared_ptr<wan::Account> accountOfCopiedMail(
    const QString& address, const std::function<std::shared_ptr<wan::Account>(const QString&)>& signedInAccount,
    const std::function<std::shared_ptr<wan::Account>()>& firstAccount) {
    std::shared_ptr<wan::Account> first = firstAccount ? firstAccount() : nullptr;
    if (address.isEmpty()) return first;
    if (auto account = signedInAccount ? signedInAccount(address) : nullptr) return account;
    if (first && WANAccount(first).email().compare(address, Qt::CaseInsensitive) == 0) return first;
    return nullptr;
}

// Replaces the whole record. Call it before the first window is made: the constructor copies most
// hooks out of the record, so open windows keep the old ones. The settings behind the send
// shortcut are the exception, as `changeEvent` reads them again.
void setComposeProgram(ComposeProgram program) { composeWindowProgram() = std::move(program); }
const ComposeProgram& composeProgram() { return composeWindowProgram(); }

// ---------------------------------------------------------------- adapters

using ComposeEditorAdapter = ComposeEditorAdapterT<ComposeEditorUI, ComposeEditorEvents, AtMention>;

// Joins the header widget to the controller's view of it: calls go down to the widget, and reports
// go up through `events_`. Until `setEvents` has been called, reports are dropped. The widget is a
// child of the window and is destroyed after the window's members, so the reference stays valid
// for the adapter's life.
class ComposeWindow::HeaderAdapter final : public ComposeHeaderUI, public ComposeHeaderViewControllerDelegate {
public:
    // The widget keeps this object's address as its delegate, so the adapter must stay where it
    // was made; the window holds it by pointer for that reason.
    explicit HeaderAdapter(ComposeHeaderWidget& header) : header_(header) { header_.setDelegate(this); }

    void setEvents(ComposeHeaderEvents* events) override { events_ = events; }
    void setMailComposer(const std::shared_ptr<WANMailComposer>& c) override { header_.setMailComposer(c); }
    void bindData() override { header_.bindData(); }
    QString subject() const override { return header_.subject(); }
    void setSubject(const QString& s) override { header_.setSubject(s); }
    void setTokens(int32_t kind, const Tokens& tokens) override { header_.setTokens(kind, tokens); }
    void showCCAndBCC() override { header_.showCCAndBCC(); }
    void focusToField() override { header_.focusToField(); }
    void setPreferredTokenFieldWidth(int width) override { header_.setPreferredTokenFieldWidth(width); }

    void composeHeaderHeightChanged() override {
        if (events_) events_->composeHeaderHeightChanged();
    }
    void onToggleAddAttachments() override {
        if (events_) events_->onToggleAddAttachments();
    }
    void onToggleBigAddAttachments() override {
        if (events_) events_->onToggleBigAddAttachments();
    }
    void subjectTextDidChange(const QString& text) override {
        if (events_) events_->subjectTextDidChange(text);
    }

private:
    ComposeHeaderWidget& header_;
    ComposeHeaderEvents* events_ = nullptr;
};

// The toolbar's counterpart of the header adapter. State found under the caret goes down to the
// bar, and the user's commands go up through `call`, which holds the null check for all of them.
class ComposeWindow::ToolbarAdapter final : public ComposeToolbarUI, public FormatToolbarDelegate {
public:
    explicit ToolbarAdapter(FormatToolbar& bar) : bar_(bar) { bar_.setDelegate(this); }

    void setEvents(ComposeToolbarEvents* events) override { events_ = events; }
    // A negative size is shown as 0. Cast directly, -1 would become 4294967295 in the unsigned
    // value the bar takes.
    void updateFontSize(int64_t size) override { bar_.ui().updateFontSize(size < 0 ? 0u : static_cast<unsigned>(size)); }
    // The page says what the text asks for; the box shows what is drawn.
    void updateFontFamily(const QString& f) override { bar_.ui().updateFontFamily(FormatToolbar::drawnFamily(f)); }
    void updateBold(bool on) override { bar_.ui().updateBold(on); }
    void updateItalic(bool on) override { bar_.ui().updateItalic(on); }
    void updateUnderLine(bool on) override { bar_.ui().updateUnderLine(on); }
    void updateForegroundColor(const QString& c) override { bar_.ui().updateForegroundColor(c); }

    void toolbarOnToggleBold() override { call([](auto& e) { e.toolbarOnToggleBold(); }); }
    void toolbarOnToggleItalic() override { call([](auto& e) { e.toolbarOnToggleItalic(); }); }
    void toolbarOnToggleUnderline() override { call([](auto& e) { e.toolbarOnToggleUnderline(); }); }
    void toolbarOnSetFontFamily(const QString& f) override { call([&](auto& e) { e.toolbarOnSetFontFamily(f); }); }
    void toolbarOnSetFontSize(unsigned p) override { call([&](auto& e) { e.toolbarOnSetFontSize(p); }); }
    void toolbarOnSetColor(const QColor& c) override { call([&](auto& e) { e.toolbarOnSetColor(c); }); }
    void toolbarOnSetBackgroundColor(const QColor& c) override {
        call([&](auto& e) { e.toolbarOnSetBackgroundColor(c); });
    }
    void toolbarOnSetAlignment(unsigned a) override { call([&](auto& e) { e.toolbarOnSetAlignment(a); }); }
    void toolbarOnSelectListType(const QString& s) override { call([&](auto& e) { e.toolbarOnSelectListType(s); }); }
    void toolbarOnSelectLineHeight(double f) override { call([&](auto& e) { e.toolbarOnSelectLineHeight(f); }); }
    void toolbarOnInsertTable(unsigned r, unsigned c) override { call([&](auto& e) { e.toolbarOnInsertTable(r, c); }); }
    void toolbarOnMarkLink(const QString& u) override { call([&](auto& e) { e.toolbarOnMarkLink(u); }); }
    void toolbarOnInsertImage(const QString& f) override { call([&](auto& e) { e.toolbarOnInsertImage(f); }); }
    void toolbarOnToggleSpellCheck() override { call([](auto& e) { e.toolbarOnToggleSpellCheck(); }); }

private:
    // Runs `f` on the events object, or does nothing while none is set. `f` runs before this
    // returns and is not stored, which is why the callers may capture their arguments by
    // reference.
    template <class F>
    void call(F f) {
        if (events_) f(*events_);
    }
    FormatToolbar& bar_;
    ComposeToolbarEvents* events_ = nullptr;
};

// The attachment list's owner part: what the user removes and retries goes
// to the window's controller (the presenter's attachment list).
class ComposeWindow::AttachmentListLink final : public kvm::attachment::WANAttachmentsListViewDelegate {
public:
    // Holds the window rather than the controller, because the link is handed to the list before
    // the controller exists. The controller is looked up when the user acts, which is after
    // construction.
    explicit AttachmentListLink(ComposeWindow& window) : window_(window) {}
    // An empty removal is dropped here, so the controller is asked only when there is something to
    // remove.
    void removeAttachments(const QList<WANAttachmentViewModelPtr>& rows) override {
        if (!rows.isEmpty()) window_.controller().removeAttachments(rows);
    }
    bool handlesRetry() const override { return true; }
    void retryUploadAttachment(const WANAttachmentViewModelPtr& row) override {
        window_.controller().retryUploadAttachment(row);
    }

private:
    ComposeWindow& window_;
};

// ---------------------------------------------------------------- window

ComposeWindow::ComposeWindow(ComposeSource source, QWidget* parent) : QWidget(parent, Qt::Window) {
    // An accepted close also deletes the window. Code that waits for a later answer must therefore
    // hold it through a QPointer or use it as the context of the call.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("KVMMailComposeWindowController"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Refers to the shared record, which can be replaced later. The functions stored below copy
    // the members they need instead of capturing this reference.
    const ComposeProgram& program = composeProgram();

    header_ = new ComposeHeaderWidget(this);
    header_->setPreferredTokenFieldWidth(kFirstTokenFieldWidth);
    FormatToolbarEnvironment barEnvironment;
    barEnvironment.settings = program.settings;
    barEnvironment.settingCenter = program.settingCenter;
    toolbar_ = new FormatToolbar(this, barEnvironment);
    editor_ = new ComposeEditorView(this);
    // The setting centre is captured as a bare pointer and read long after this constructor, so it
    // must outlive the window. Without one, the editor keeps the font source it already has.
    if (biz::UISettingCenter* centre = program.settingCenter) {
        // Read as each page loads and each body is read back: a font stored
        // from one window is the next window's.
        editor_->jsEditor().composeFont = [centre] { return centre->defaultComposeFont(); };
    }

    // A picture copied from a mail in the reader comes with that mail's id;
    // pasted, it is read from the mail's own attachments and becomes an
    // inline attachment of this mail.
    editor_->jsEditor().copiedMailId = [] {
        return PasteHandler::copiedMailId(biz::installedAppContextData(), QGuiApplication::clipboard()->mimeData());
    };
    // The account is worked out at each paste, since the clipboard names the mail's owner and may
    // change between pastes. The two account lookups are copied into the function, so replacing
    // the program's record does not affect a window that is open.
    editor_->jsEditor().readAttachment = [this, firstAccount = program.firstAccount,
                                          signedIn = program.signedInAccount](
                                             const QString& mailId, const QString& cid,
                                             std::function<void(const QList<WANAttachment>&)> done) {
        std::shared_ptr<wan::Account> account = accountOfCopiedMail(
            PasteHandler::copiedMailAccount(QGuiApplication::clipboard()->mimeData()), signedIn, firstAccount);
        auto module = WANMailModule::GetInstance();
        if (!module || !account) {
            // Nothing can be read: the picture is said to be missing.
            if (done) done({});
            return;
        }
        // `done` is moved into the answer, as this function has returned by the time the rows
        // arrive.
        module->readAttachment(WANAccount(account), mailId, cid, this, [done = std::move(done)](const QVariantList& rows) {
            // Rows that do not hold an attachment are skipped. The list may end up empty, and
            // `done` still hears it, so the editor is not left waiting.
            QList<WANAttachment> found;
            for (const QVariant& row : rows)
                if (row.canConvert<WANAttachment>()) found.push_back(row.value<WANAttachment>());
            if (done) done(found);
        });
    };
    // The page's directory hooks answer from the account's company directory.
    if (auto directory = companyDirectoryOf(program, program.firstAccount ? program.firstAccount() : nullptr)) {
        // The client is the guard for directory answers, because it is the one that passes them to
        // the page. The three hooks share ownership of the directory, which keeps it alive for as
        // long as the client keeps the hooks.
        ComposeEditorClient& client = editor_->client();
        const QPointer<QObject> guard(&client);
        client.departmentMap = [directory, guard](ComposeEditorClient::TextAnswer answer) {
            directory->GetDepartmentMap(std::make_shared<DirectoryTextAnswer>(guard, std::move(answer)));
        };
        client.mailGroupNumber = [directory, guard](ComposeEditorClient::NumberAnswer answer) {
            directory->GetMailGroupNum(std::make_shared<DirectoryNumberAnswer>(guard, std::move(answer)));
        };
        client.accountNumber = [directory, guard](ComposeEditorClient::NumberAnswer answer) {
            directory->GetAccountNum(std::make_shared<DirectoryNumberAnswer>(guard, std::move(answer)));
        };
    }
    // The page reaches the core's compose requests through the account's
    // web-compose object, as "AppInterceptor".
    {
        // The program's hook comes first here too and may be given a null account. Without the
        // hook, an account is needed to find its web-compose object.
        const std::shared_ptr<wan::Account> account = program.firstAccount ? program.firstAccount() : nullptr;
        std::shared_ptr<WANWebCompose> web;
        if (program.webCompose) {
            web = program.webCompose(account);
        } else if (account) {
            web = WANWebCompose::GetWebCompose(WANAccount(account).email(), AccountWebComposeRequests::kMailComposeType);
        }
        // Without a web-compose object nothing is bound under "AppInterceptor", and both
        // `pageRequests_` and `interceptor_` stay empty; the destructor copes with that, since
        // deleting null does nothing.
        if (web) {
            pageRequests_ = std::make_unique<AccountWebComposeRequests>(std::move(web));
            // The interceptor refers to `*pageRequests_`, so the requests must outlive it. The
            // destructor deletes it by hand, because left to the window's children it would go
            // after the members, and so after the requests.
            interceptor_ = new H5AppInterceptor(*pageRequests_, editor_);
            editor_->bindPageObject(QStringLiteral("AppInterceptor"), interceptor_);
        }
    }
    connect(editor_, &ComposeEditorView::scriptContextCreated, this,
            [] { qInfo("<KVMMailComposeWindowController> jsContextDidCreated !!!"); });
    // The check covers both ends of the window's life: the hook is set before the controller is
    // made, and the destructor drops the controller while the editor still exists.
    editor_->jsEditor().inlineAttachmentMissed = [this](const QString& cid) {
        if (controller_) controller_->pictureNotCarried(cid);
    };

    send_ = new QPushButton(kvm::localized(QStringLiteral("mail.compose.send.button")), this);
    send_->setObjectName(QStringLiteral("sendBtn"));
    send_->setCursor(Qt::PointingHandCursor);
    QFont sendFont = send_->font();
    sendFont.setPixelSize(16);
    send_->setFont(sendFont);
    // Without padding above and below, the button's own height holds it.
    send_->setFixedHeight(kSendButtonHeight);
    send_->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgb(61, 162, 253); border-radius: 4px; padding: 0px 24px; }"
        "QPushButton:pressed { color: rgba(255, 255, 255, 0.8); background: rgb(43, 115, 204); }"
        "QPushButton:disabled { background: rgba(61, 162, 253, 0.5); }"));
    autoSaveTip_ = new QLabel(kvm::localized(QStringLiteral("mail.compose.tip.autosave")), this);
    autoSaveTip_->hide();
    savedIndicator_ = new QLabel(this);
    savedIndicator_->setObjectName(QStringLiteral("saveDraftSuccessIndicator"));
    savedIndicator_->setPixmap(QPixmap::fromImage(
        kvm::icon::imageWithIconName(QStringLiteral("accept"), kSavedIndicatorSide, QColor(11, 209, 61))));
    savedIndicator_->hide();
    savedTip_ = new QLabel(this);
    // The text and its icon start hidden and are shown together by `showSavedDraftTip`.
    KVMUIConfiguration::shared().formatTextField(savedTip_, 6);
    savedTip_->hide();
    // The window's own button for ordinary attachments, beside Send.
    addAttachments_ = new QPushButton(kvm::localized(QStringLiteral("mail.compose.add.attachment")), this);
    addAttachments_->setObjectName(QStringLiteral("addAttachmentsBtn"));
    addAttachments_->setCursor(Qt::PointingHandCursor);
    addAttachments_->setStyleSheet(
        QStringLiteral("QPushButton { color: rgb(99, 99, 99); background: transparent; border: 1px solid rgb(221, 221, 221);"
                       " border-radius: 4px; padding: 4px 12px; }"
                       "QPushButton:pressed { background: %1; }")
            .arg(KVMUIConfiguration::shared().t10Color().name()));

    attachmentScroll_ = new QScrollArea(this);
    attachmentScroll_->setFrameShape(QFrame::NoFrame);
    attachmentScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner area follows the viewport's width, which makes the chips wrap instead of running
    // off to the side. This is also why the horizontal scroll bar can stay off.
    attachmentScroll_->setWidgetResizable(true);
    // The scroll area itself takes no focus; the list inside it is the Tab stop (see `tabStops`).
    attachmentScroll_->setFocusPolicy(Qt::NoFocus);
    attachmentArea_ = new QWidget(attachmentScroll_);
    attachmentArea_->setObjectName(QStringLiteral("attachmentBgPart1"));
    attachmentArea_->setAutoFillBackground(true);
    attachmentArea_->setPalette(QPalette(Qt::white));
    attachmentTitle_ = new QLabel(kvm::localized(QStringLiteral("mail.compose.attachments")), attachmentArea_);
    attachmentTitle_->setObjectName(QStringLiteral("attachmentTitleLabel"));
    KVMUIConfiguration::shared().formatTextField(attachmentTitle_, 13);
    // The attachment list, editable: removal, upload progress and failures,
    // the selection by Ctrl and Shift, Delete, Ctrl+A and Space. Its chips
    // wrap onto further rows inside the window's width, so that no number
    // of attachments makes the window wider than one chip.
    attachmentList_ = new kvm::attachment::WANAttachmentsListView(attachmentArea_);
    attachmentList_->setObjectName(QStringLiteral("attachmentList"));
    attachmentList_->setAccessibleName(kvm::localized(QStringLiteral("mail.compose.attachments")));
    attachmentList_->setEditable(true);
    // The list is given a bare pointer to the link, so the window owns the link, and the
    // destructor takes the delegate away from the list before the link is destroyed.
    attachmentLink_ = std::make_unique<AttachmentListLink>(*this);
    attachmentList_->setDelegate(attachmentLink_.get());
    if (const auto account = program.firstAccount ? program.firstAccount() : nullptr) {
        attachmentList_->setAccount(WANAccount(account));
    }
    auto* chipColumn = new QHBoxLayout(attachmentArea_);
    chipColumn->setContentsMargins(kChipAreaMargins);
    chipColumn->setSpacing(kChipGap);
    // Aligned to the top, the title stays beside the first row of chips when they wrap onto
    // several rows.
    chipColumn->addWidget(attachmentTitle_, 0, Qt::AlignTop);
    chipColumn->addWidget(attachmentList_, 1);
    attachmentScroll_->setWidget(attachmentArea_);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(24, 8, 24, 12);
    bottom->addWidget(send_);
    bottom->addSpacing(12);
    bottom->addWidget(autoSaveTip_);
    bottom->addWidget(savedIndicator_);
    bottom->addWidget(savedTip_);
    // The stretch takes up the free width, which keeps Send and the tips on the left and the
    // attachment button at the right edge.
    bottom->addStretch();
    bottom->addWidget(addAttachments_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(attachmentScroll_);
    column->addWidget(toolbar_);
    // The editor is the one row with a stretch factor, so height gained by enlarging the window
    // goes to the body.
    column->addWidget(editor_, 1);
    column->addLayout(bottom);

    // Made after the layout and not added to it: the bar floats over the other parts, and
    // `placeAutoSendTip` sets its position by hand.
    autoSendTip_ = new AutoSendTipView(this);
    autoSendTip_->hide();

    // The prompts and the three adapters must exist before the controller is made, since it is
    // given references to them. The destructor takes them down the other way round, controller
    // first.
    prompts_ = std::make_unique<ComposeDialogPrompts>(this);
    auto editorAdapter = std::make_unique<ComposeEditorAdapter>(*editor_);
    // A link followed in the body opens as one in a mail does: web links in
    // the browser (asking first outside the service), mail links in a new
    // compose window.
    editorAdapter->linkDispatch = [](const QUrl& url) { return kvm::dispatchMailLink(url); };
    editorAdapter_ = std::move(editorAdapter);
    headerAdapter_ = std::make_unique<HeaderAdapter>(*header_);
    toolbarAdapter_ = std::make_unique<ToolbarAdapter>(*toolbar_);

    // Collects what the controller needs from outside. The defaults are filled in first, and the
    // program's `adjust` hook can then replace them.
    ComposeEnvironment environment;
    environment.firstAccount = program.firstAccount;
    // Every asset the window hands on is a file: the desktop has no photo
    // library to pick from, so no empty photo-library asset is kept.
    environment.makeFileAsset = [](const QString& path, bool embedded) -> AssetPtr {
        // The path is a plain local path, and `fromLocalFile` turns it into a file URL with
        // special characters handled. `embedded` picks an image asset for a picture in the body;
        // other files become plain file assets.
        const QUrl url = QUrl::fromLocalFile(path);
        if (embedded) return zorvel::WANFileAsset::withImagePathURL(url);
        return zorvel::WANFileAsset::withFilePathURL(url);
    };
    // A shared copy, so the functions below keep the settings alive even if the program's record
    // is replaced while the window is open.
    std::shared_ptr<QSettings> settings = program.settings;
    // The warning is on unless a stored value turns it off, so having no settings, or nothing
    // stored, means that the user is asked.
    environment.showAtMentionWarning = [settings] {
        return !settings || settings->value(QStringLiteral("UISetting.values.ShowAtMentionWarning"), true).toBool();
    };
    // Without settings the choice is not kept, and the warning is shown again the next time.
    environment.setShowAtMentionWarning = [settings](bool on) {
        if (settings) settings->setValue(QStringLiteral("UISetting.values.ShowAtMentionWarning"), on);
    };
    environment.storeSendShortcut = [settings] { storeDefaultSendShortcut(settings.get()); };
    environment.addImageProvider = [](zorvel::KVMInlineImageProvider* p) { editorInlineImages().addImageProvider(p); };
    environment.removeImageProvider = [](zorvel::KVMInlineImageProvider* p) {
        editorInlineImages().removeImageProvider(p);
    };
    // Runs after the defaults, so that what it sets wins, and before the environment is moved into
    // the controller, after which a change would have no effect.
    if (program.adjust) program.adjust(environment);

    // A sender can be chosen once there is more than one to choose from.
    if (program.signedInAccountCount && program.signedInAccountCount() >= 2) source.enableMultiAccounts = true;
    // The window passes itself as the frame, next to the adapters and prompts. `source` and
    // `environment` are moved from here and must not be read further down.
    controller_ = std::make_unique<ComposeWindowController>(
        std::move(source), ComposeWindowController::Views{*this, *headerAdapter_, *editorAdapter_, *toolbarAdapter_, *prompts_},
        std::move(environment));

    // Tab from the subject goes into the body, past the formatting bar; the
    // body hands Tab on to Send (see `tabStops`).
    if (QLineEdit* subject = header_->subjectTextField()) subject->installEventFilter(this);
    // The filter on the web view sees its child widgets being added, and the filters on the
    // children see the keys, because key presses reach the inner input widget rather than the
    // view.
    if (QWidget* view = editor_->composeWebView()) {
        if (view->accessibleName().isEmpty()) view->setAccessibleName(kvm::localized(QStringLiteral("mail.compose.body.name")));
        view->installEventFilter(this);
        // Covers the children that exist by now; those created later are given the filter by
        // `eventFilter` when they are added.
        for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    // Every command a Tab reaches is named for a screen reader: buttons
    // that show only a picture or a value take their tip's text.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        // A name that is already set is kept. Otherwise the tip is preferred to the text, because
        // a button showing a value such as a font size would be announced by the bare number. A
        // button with neither stays unnamed.
        if (!button->accessibleName().isEmpty()) continue;
        const QString name = !button->toolTip().isEmpty() ? button->toolTip() : button->text();
        if (!name.isEmpty()) button->setAccessibleName(name);
    }
    connect(send_, &QPushButton::clicked, this, [this] { controller_->sendButtonClick(); });
    connect(addAttachments_, &QPushButton::clicked, this, [this] { controller_->onToggleAddAttachments(); });
    if (QComboBox* senders = header_->senderPopUp()) {
        // Only the user's choice: the presenter's own list filling the
        // pop-up is no choice.
        connect(senders, &QComboBox::textActivated, this,
                [this](const QString& title) { controller_->onSelectSender(title); });
    }
    connect(autoSendTip_, &AutoSendTipView::cancelRequested, this, [this] { controller_->cancelAutoSend(); });
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { controller_->saveDocument(); });
    // Ctrl+W (the window controller's hot key) and Escape close as the
    // close button does: a changed mail asks first whether to keep it.
    // Escape first closes the body's offer of people to mention, when it
    // shows one; an address field's open suggestions take their Escape
    // before this shortcut sees it (the list's key monitor).
    auto* escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The page answers later, when the window may be gone, hence the QPointer. An answer of true
    // means that Escape was used up by closing the offer. Anything else closes the window,
    // including the empty value of a page that gives no answer, so Escape still works then.
    connect(escapeKey, &QShortcut::activated, this, [this] {
        QPointer<ComposeWindow> self(this);
        editor_->callPageFunction(QStringLiteral("closeMentionOffer"), {}, [self](const QVariant& closedOffer) {
            if (self && !closedOffer.toBool()) self->close();
        });
    });

    resize(860, 680);
    windowController_ = new KVMMailComposeWindowController(this);
    windowController_->windowDidLoad();
    // Started after the connections and filters above are in place, so that whatever the
    // controller changes in the views already meets them.
    controller_->windowDidLoad();
    // The stored shortcut presses Send.
    sendKey_ = new QShortcut(sendShortcut(settings.get()), this);
    // Pressing the button, rather than calling the controller, keeps one path for sending. While
    // Send is disabled the shortcut does nothing, just like the button.
    connect(sendKey_, &QShortcut::activated, send_, [this] {
        if (send_->isEnabled()) send_->click();
    });
}

// The window can be destroyed without a close event, for instance by its parent. The controller is
// then still told that the window is closing, unless it already counts as closed.
ComposeWindow::~ComposeWindow() {
    // The controller goes first: it may still reach the views.
    if (controller_ && !controller_->isClosed()) controller_->windowWillClose();
    // Reset by hand rather than left to the order of the members, so that the adapters, prompts
    // and widgets it refers to are all still alive while it is destroyed.
    controller_.reset();
    // The page's object goes before the requests it holds.
    delete interceptor_.data();
    // The list goes with the children, after its owner's part.
    attachmentList_->setDelegate(nullptr);
}

// For callers that keep no window manager. The window deletes itself once closed, so the caller
// does not own the result and should hold it in a QPointer if it is kept. Raising and activating
// bring it in front of the window it was opened from.
ComposeWindow* ComposeWindow::open(ComposeSource source) {
    auto* window = new ComposeWindow(std::move(source));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// One text for each chip, in the list's order: the file name, two spaces, then the size as the
// chip words it. A name "a.txt" with the size text "3 KB" gives "a.txt  3 KB".
QStringList ComposeWindow::attachmentTexts() const {
    QStringList out;
    for (auto* chip : attachmentChips()) out.push_back(chip->chip().fileName() + QStringLiteral("  ") + chip->chip().fileSize());
    return out;
}

QList<kvm::attachment::KVMSimpleAttachmentView*> ComposeWindow::attachmentChips() const { return attachmentList_->chips(); }

// A null title leaves the current one in place, while an empty but non-null title is applied. The
// call names QWidget explicitly, as the plain name would call this method again without end.
void ComposeWindow::setWindowTitle(const QString& title) {
    if (!title.isNull()) QWidget::setWindowTitle(title);
}

void ComposeWindow::setSendEnabled(bool enabled) { send_->setEnabled(enabled); }
bool ComposeWindow::isSendEnabled() const { return send_->isEnabled(); }

// The header may have no sender pop-up; this and the two setters below then do nothing.
void ComposeWindow::setSenderPopupHidden(bool hidden) {
    if (QComboBox* popup = header_->senderPopUp()) popup->setHidden(hidden);
}

// Replaces the whole list, and with it the selection, so `setSenderTitle` has to follow to show
// the right sender. The constructor listens to `textActivated`, which Qt emits for the user's
// choice alone, so refilling here does not report a new sender.
void ComposeWindow::setSenderItems(const QStringList& senders) {
    if (QComboBox* popup = header_->senderPopUp()) {
        popup->clear();
        popup->addItems(senders);
    }
}

// In a pop-up that is not editable this selects the item with that text, and a text missing from
// the list changes nothing. The items must therefore be set first.
void ComposeWindow::setSenderTitle(const QString& title) {
    if (QComboBox* popup = header_->senderPopUp()) popup->setCurrentText(title);
}

void ComposeWindow::setAutoSaveTipVisible(bool visible) { autoSaveTip_->setVisible(visible); }

void ComposeWindow::showSavedDraftTip(const QString& text) {
    savedTip_->setText(text);
    savedTip_->show();
    savedIndicator_->show();
}

// The form is set before the bar is placed, because its position is worked out from its size hint.
// Raising it keeps it above the editor it overlaps.
void ComposeWindow::showAutoSendTip(bool isDraft) {
    autoSendTip_->setIsDraft(isDraft);
    placeAutoSendTip();
    autoSendTip_->show();
    autoSendTip_->raise();
}

void ComposeWindow::hideAutoSendTip() { autoSendTip_->hide(); }

// Centres the bar with its lower edge 80 pixels above the window's bottom. In a window of 860 by
// 680, a bar of 300 by 40 goes to x = (860 - 300) / 2 = 280 and y = 680 - 80 - 40 = 560. Nothing
// moves it when the window changes size, so `resizeEvent` calls this again while the bar is
// visible.
void ComposeWindow::placeAutoSendTip() {
    const QSize size = autoSendTip_->sizeHint();
    autoSendTip_->setGeometry((width() - size.width()) / 2, height() - 80 - size.height(), size.width(), size.height());
}

// The state is remembered because `fitAttachmentArea` also runs after a resize or a refresh and
// must not bring a hidden list back then.
void ComposeWindow::setAttachmentListHidden(bool hidden) {
    listHidden_ = hidden;
    fitAttachmentArea();
}

// Gives the scrolled area its height from the chips' wrapped rows. It has to run whenever the
// window's width, the number of chips or the hidden state changes, as the fixed height set here
// does not follow by itself.
void ComposeWindow::fitAttachmentArea() {
    // Shown from the start, its title with or without chips beside it.
    attachmentScroll_->setVisible(!listHidden_);
    if (listHidden_) return;
    // As tall as the chips' rows, up to a few; the rest scroll.
    const int margins = kChipAreaMargins.top() + kChipAreaMargins.bottom();
    // The width left for chips, needed to know how they wrap. Before the first layout the viewport
    // does not have its real width yet, so the larger of it and the window's width is used. With
    // 860 pixels and a title 60 wide, this gives 860 - 24 - 24 - 60 - 8 = 744.
    const int width = std::max(attachmentScroll_->viewport()->width(), this->width()) - kChipAreaMargins.left() -
                      kChipAreaMargins.right() - attachmentTitle_->sizeHint().width() - kChipGap;
    // Without chips the list counts as 0 high, and the title alone decides the height below.
    const int chips = attachmentList_->controller().count() > 0 ? attachmentList_->heightForWidth(width) : 0;
    const int rows = std::max(chips, attachmentTitle_->sizeHint().height()) + margins;
    // The tallest the area may get: three rows, the two gaps between them and the margins. If a
    // chip were 40 high, that would be 12 + 3 * 40 + 2 * 8 = 148.
    const int most = margins + kVisibleChipRows * kvm::attachment::KVMSimpleAttachmentView::kHeight +
                     (kVisibleChipRows - 1) * kChipGap;
    // The bar is switched off while all rows fit, so that it cannot take width from the chips and
    // make them wrap differently from what was measured.
    attachmentScroll_->setVerticalScrollBarPolicy(rows > most ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    attachmentScroll_->setFixedHeight(std::min(rows, most));
}

// Null rows are left out before the list sees them. The height is fitted after the refresh, since
// it depends on the number of chips the list now holds.
void ComposeWindow::refreshAttachments(const QList<WANAttachmentViewModelPtr>& rows) {
    QList<WANAttachmentViewModelPtr> shown;
    for (const auto& row : rows)
        if (row) shown.push_back(row);
    attachmentList_->refreshAttachments(std::move(shown));
    fitAttachmentArea();
}

void ComposeWindow::updateAttachmentProgress(const WANAttachmentViewModelPtr& row, double progress) {
    attachmentList_->controller().updateAttachmentProgress(row, progress);
}

// Packs the core's code and text into an error with the domain "MailCompose", the same domain the
// window's alerts carry.
void ComposeWindow::updateAttachmentError(const WANAttachmentViewModelPtr& row, qint64 code, const QString& error) {
    attachmentList_->controller().updateAttachmentError(row, WANError(code, error, QStringLiteral("MailCompose")));
}

// Two animations run side by side: the window fades while it folds up to the top of its screen. A
// second call during that time is ignored altogether, and its `closed` function is not called.
void ComposeWindow::animateClose(std::function<void()> closed) {
    if (animating_) return;
    animating_ = true;
    // The frame it had goes to the next compose window.
    const QByteArray frame = saveGeometry();
    // No screen is found when the window's top left corner lies outside all of them, and the fold
    // then ends at y = 0.
    QScreen* screen = QGuiApplication::screenAt(geometry().topLeft());
    const int top = screen ? screen->availableGeometry().top() : 0;
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
    fade->setDuration(kCloseAnimationMs);
    fade->setEndValue(0.0);
    auto* fold = new QPropertyAnimation(this, "geometry", group);
    fold->setDuration(kCloseAnimationMs);
    const QRect now = geometry();
    // Ends as a strip one pixel high. A window 860 wide on a screen whose usable area starts at y
    // = 25 folds to y = 25 with its width and x unchanged.
    fold->setEndValue(QRect(now.x(), top, now.width(), 1));
    group->addAnimation(fade);
    group->addAnimation(fold);
    connect(group, &QAbstractAnimation::finished, this, [this, frame, closed = std::move(closed)] {
        // Faded out, the window takes its frame back unseen, so that the
        // frame kept as it closes is the one it had, not the folded one.
        restoreGeometry(frame);
        // Must be set before `close`, as `closeEvent` would otherwise hold the close back and ask
        // the controller again. Deletion after a close waits for the event loop, so the window
        // object still exists when `closed` runs.
        closeApproved_ = true;
        close();
        if (closed) closed();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ComposeWindow::closeWindow() {
    // Set now rather than in the queued call, so a close that arrives in between is accepted as
    // well. If the window is destroyed first, Qt drops the queued call with it.
    closeApproved_ = true;
    // Asked from inside a close request too: the close runs on the next turn.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

// An object that a window manager can hold in place of the window. It is made on the first request
// and belongs to the window, so it dies with it, and its parent leads back to the window (see
// `showWindow`). It receives a Close event once the window's own close has been accepted.
QObject* ComposeWindow::closeHandle() {
    if (!closeHandle_) {
        closeHandle_ = new QObject(this);
        closeHandle_->setObjectName(QStringLiteral("composeWindowHandle"));
    }
    return closeHandle_;
}

void ComposeWindow::closeEvent(QCloseEvent* event) {
    // Approval comes from `closeWindow` or `animateClose`. The branch is also taken when the
    // controller already counts as closed, so `windowWillClose` has to tolerate being called
    // again.
    if (closeApproved_ || controller_->isClosed()) {
        controller_->windowWillClose();
        event->accept();
        // Whoever watches the handle learns of the close here, and only for one that really
        // happens. The event is delivered before `sendEvent` returns, so it can live on the stack.
        if (closeHandle_) {
            QEvent closed(QEvent::Close);
            QCoreApplication::sendEvent(closeHandle_, &closed);
        }
        return;
    }
    // Refused first, then passed on: the controller may have to ask the user, and the window must
    // stay open until the answer. If the controller agrees, it closes the window through
    // `closeWindow` or `animateClose`, which come back here approved.
    event->ignore();
    controller_->requestClose();
}

// The Tab order, worked out anew at each move, because the Cc and Bcc fields, the chips and the
// enabled state of Send change while the window is open.
QList<QWidget*> ComposeWindow::tabStops() const {
    QList<QWidget*> stops;
    // Visibility is judged relative to this window, so the order is right even before the window
    // is shown, while fields hidden inside it are left out. Null and disabled widgets are skipped
    // too, which spares the calls below their checks.
    auto add = [&](QWidget* w) {
        if (w && w->isVisibleTo(this) && w->isEnabled()) stops.push_back(w);
    };
    add(header_->senderPopUp());
    add(header_->toTokenField());
    add(header_->ccTokenField());
    add(header_->bccTokenField());
    add(header_->expandCCBCCButton());
    add(header_->subjectTextField());
    // The body comes straight after the subject, and Send straight after the body. The header's
    // attachment buttons and the toolbar follow later, although they are drawn higher up, so that
    // writing and sending takes few Tabs.
    add(editor_->composeWebView());
    add(send_);
    add(addAttachments_);
    add(header_->addAttachmentButton());
    add(header_->addAttachmentEXButton());
    // Takes the toolbar's own choice of which buttons Tab may reach; those that accept the focus
    // by click alone stay out.
    for (QToolButton* button : toolbar_->findChildren<QToolButton*>()) {
        if (button->focusPolicy() & Qt::TabFocus) add(button);
    }
    add(attachmentList_);
    // Retry buttons that are hidden or disabled are dropped by `add`.
    for (auto* chip : attachmentChips()) add(chip->retryButton());
    return stops;
}

// Moves the focus one stop on or back, wrapping at both ends. It returns false only when there is
// no stop at all, which lets the callers fall back to the usual handling.
bool ComposeWindow::moveTabFocus(bool next) {
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty()) return false;
    QWidget* focused = focusWidget();
    // The stop itself first: a retry button lies inside the attachment
    // list, which is a stop too.
    qsizetype at = focused ? stops.indexOf(focused) : -1;
    // The focused widget may be a part of a stop, such as the input widget inside the web view.
    // The first stop containing it then counts as the current one.
    for (qsizetype i = 0; at < 0 && focused && i < stops.size(); ++i) {
        if (stops[i]->isAncestorOf(focused)) at = i;
    }
    const qsizetype count = stops.size();
    // Going back adds count - 1 instead of taking 1 away, which keeps the number from turning
    // negative before the remainder. With 10 stops, back from 0 gives 9 % 10 = 9, and forward from
    // 9 gives 10 % 10 = 0. With no current stop, Tab starts at the first and Shift+Tab at the
    // last.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* target = stops[to];
    // The body takes the focus through the editor view's own call instead of `setFocus`, as it
    // also does for Tab in the subject field.
    if (target == editor_->composeWebView()) {
        editor_->setEditorFocus(true);
    } else {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    return true;
}

// Qt calls this for Tab and Shift+Tab that no widget used, so the order of `tabStops` replaces
// Qt's own. Qt's order still applies when there are no stops.
bool ComposeWindow::focusNextPrevChild(bool next) { return moveTabFocus(next) || QWidget::focusNextPrevChild(next); }

// Watches the subject field, the web view and the web view's inner widgets. It serves two ends:
// giving late children of the web view this same filter, and taking Tab before the page or the
// field can use it.
bool ComposeWindow::eventFilter(QObject* watched, QEvent* event) {
    QWidget* view = editor_ ? editor_->composeWebView() : nullptr;
    if (view && event->type() == QEvent::ChildAdded && watched == view) {
        // The web view's input widget comes with the page.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
    }
    if (view && event->type() == QEvent::KeyPress && watched != view && view->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        // Tab leaves the body for the next command instead of staying in the page.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Other modifiers, such as the keypad flag, are masked out and do not matter. Ctrl+Tab
        // leaves Ctrl in `mods`, matches neither test below and so goes on to the page.
        const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_Tab && !mods) return moveTabFocus(true);
        // Shift+Tab usually arrives as Backtab, but may also come as Tab with Shift held; both
        // move back.
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier))
            return moveTabFocus(false);
    }
    // A plain Tab in the subject goes to the body directly and is used up here. Shift+Tab is not
    // caught and reaches `focusNextPrevChild` in the usual way.
    if (event->type() == QEvent::KeyPress && watched == header_->subjectTextField()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            editor_->setEditorFocus(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// `sendKey_` is tested because the constructor makes it last and this event can arrive before
// that. The settings are read from the program's record rather than from a copy, so this is the
// one place where an open window notices that they were replaced.
void ComposeWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The shortcut fires only in the active window: reading it whenever the
    // window becomes active follows a change made in the preferences.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && sendKey_)
        sendKey_->setKey(sendShortcut(composeProgram().settings.get()));
}

// A window resized to 1000 wide gives the fields 1000 - 96 = 904. The list is fitted again because
// its chips wrap by width, and a visible auto-send bar is placed again because its position
// depends on both sides.
void ComposeWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window's first size (its first show) keeps the opening width;
    // each later resize gives the fields the window's width less 96.
    if (event->oldSize().isValid()) header_->setPreferredTokenFieldWidth(width() - 96);
    fitAttachmentArea();
    if (autoSendTip_->isVisible()) placeAutoSendTip();
}

// ---------------------------------------------------------------- the program's windows

ComposeSource ComposeSessionWindows::sourceFor(Kind kind, const WANMail& mail) {
    switch (kind) {
    // The two flags stand for replying to all and for taking the attachments along, as the three
    // reply kinds show.
    case Kind::Reply: return ComposeSource::forReply(mail, false, false);
    case Kind::ReplyAll: return ComposeSource::forReply(mail, true, false);
    case Kind::ReplyAllWithAttachments: return ComposeSource::forReply(mail, true, true);
    case Kind::Forward: return ComposeSource::forForward(mail);
    case Kind::SendAgain: return ComposeSource::forSendAgain(mail);
    case Kind::SameRecipients: return ComposeSource::forSameRecipients(mail);
    case Kind::EditDraft: return ComposeSource::forEditDraft(mail);
    case Kind::ComposingMail: return ComposeSource::forComposingMail(mail);
    }
    // Reached only with a value outside the listed kinds; an ordinary empty compose window is
    // better than none.
    return ComposeSource::defaultSource();
}

// Makes the window without showing it; `showWindow` does that with the handle returned here. The
// handle must not be used after the window has closed, because it belongs to the window.
QObject* ComposeSessionWindows::controllerFor(Kind kind, const WANMail& mail) {
    // The window manager keeps the handle: a close the window holds back
    // for its question must not let the manager delete the window.
    return (new ComposeWindow(sourceFor(kind, mail)))->closeHandle();
}

// Accepts both a handle and a window. A handle leads to the window through its parent, while a
// window made without a parent, as `ComposeWindow::open` does, is taken as it is. Null or any
// other object is ignored.
void ComposeSessionWindows::showWindow(QObject* controller) {
    QObject* held = controller && controller->parent() ? controller->parent() : controller;
    if (auto* window = qobject_cast<ComposeWindow*>(held)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void ComposeSessionWindows::bringToFront(QObject* controller) { showWindow(controller); }

// Builds the starting content from the parts of a mailto link. The link's text is plain, so the
// body is turned into HTML here.
ComposeSource sourceForMailto(const QStringList& to, const QStringList& cc, const QStringList& bcc,
                              const QString& subject, const QString& body) {
    ComposeSource source;
    auto recipients = [](const QStringList& addresses) {
        QList<ComposeRecipient> out;
        for (const QString& address : addresses) {
            // An address that gives no recipient is left out without a word, and the others are
            // kept in their order.
            if (auto r = ComposeRecipient::fromAddress(address)) out.push_back(*r);
        }
        return out;
    };
    source.to = recipients(to);
    source.cc = recipients(cc);
    source.bcc = recipients(bcc);
    source.subject = subject;
    // Escaping must come before the line breaks are replaced. The other way round, the inserted
    // break tags would be escaped too and show up as text in the body. Escaping also keeps markup
    // in the link from taking effect in the mail.
    source.body = body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    source.isHtml = true;
    return source;
}

// Opens windows again for the mails the account was still composing; `maxCount` and the hooks are
// passed on to `restoreMailComposeIfNeeded`. Without a mail module or an account it returns at
// once, and `opened` is then not called.
void restoreComposingMails(const WANAccount& account, int maxCount, std::function<void(const QList<QObject*>&)> opened) {
    auto module = WANMailModule::GetInstance();
    if (!module || account.isNull()) return;
    RestoreComposeHooks hooks;
    // The account handed to the hook is ignored, since the captured one is the same account in the
    // form the module takes. The application object is passed along where a window would pass
    // itself, as no window exists yet.
    hooks.queryComposingMails = [module, account](const std::shared_ptr<wan::Account>&,
                                                  std::function<void(const QList<WANMail>&)> done) {
        module->queryComposingMails(account, true, QCoreApplication::instance(), std::move(done));
    };
    // Yields the window itself, already shown, and not a close handle; `showWindow` can deal with
    // either.
    hooks.open = [](const ComposeSource& source) -> QObject* { return ComposeWindow::open(source); };
    restoreMailComposeIfNeeded(account.toCore(), maxCount, hooks, std::move(opened));
}

}  // namespace compose

