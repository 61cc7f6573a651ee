#include "UI/Mail/Compose/compose_window.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
#include "UI/Components/Common/wan_file_open_util.h"
#include "UI/Components/Common/wan_horizonal_list_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_model.h"
#include "UI/Components/Zorvel/Attachment/attachment_opener.h"
#include "UI/Components/Zorvel/Attachment/xdg_applications.h"
#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "UI/Mail/Compose/attachment_chip_view.h"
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

ComposeProgram& composeWindowProgram() {
    static ComposeProgram program;
    return program;
}

constexpr const char* kSendShortcutSetting = "values.HotKey.Compose.Send";

// At most this many rows of chips show at once; more scroll.
constexpr int kVisibleChipRows = 3;

// The gap between chips, across and down.
constexpr int kChipGap = 8;
// Around the chips inside their scrolled area.
constexpr QMargins kChipAreaMargins(24, 6, 24, 6);

// What a screen reader says of a chip: its name, and while it uploads or
// after its upload failed, that too.
// A big attachment's expiry is said after that.
QString chipSpokenName(const kvm::attachment::AttachmentChip& chip, const QString& expiry = QString()) {
    const QString name = chip.fileName();
    QString spoken = name;
    if (chip.isErrorShown()) {
        spoken = kvm::localized(QStringLiteral("mail.attachment.uploadFailed")).arg(name);
    } else if (chip.isProgressShown()) {
        const int percent = static_cast<int>(std::clamp(chip.progress(), 0.0, 1.0) * 100.0);
        spoken = kvm::localized(QStringLiteral("mail.attachment.uploading")).arg(name).arg(percent);
    }
    return expiry.isEmpty() ? spoken : QStringLiteral("%1, %2").arg(spoken, expiry);
}

// How long the service keeps a big attachment the mail carries: "Expires
// 2027-01-29" (or "Expired ..."), empty for an ordinary attachment or one
// with no expiry named.
QString chipExpiry(const WANAttachmentViewModel& row) {
    if (!row.isBigAttachment()) return QString();
    const WANBigAttachment big = row.bigDataModel();
    return big.isNull() ? QString() : kvm::attachment::bigAttachmentExpiryText(big.toCore()->expireTime());
}

// Answers of the company directory, handed to the GUI thread; nothing
// once the page's client is gone.
class DirectoryTextAnswer final : public WANAjaxCallback {
public:
    DirectoryTextAnswer(QPointer<QObject> guard, std::function<void(const QString&)> answer)
        : guard_(std::move(guard)), answer_(std::move(answer)) {}
    void call(const QString& text) override {
        QObject* guard = guard_.data();
        if (!guard) return;
        QMetaObject::invokeMethod(guard, [answer = answer_, text] { answer(text); }, Qt::QueuedConnection);
    }

private:
    QPointer<QObject> guard_;
    std::function<void(const QString&)> answer_;
};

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

std::shared_ptr<WANCompanyContactQuery> companyDirectoryOf(const ComposeProgram& program,
                                                           const std::shared_ptr<wan::Account>& account) {
    if (program.companyDirectory) return program.companyDirectory(account);
    if (!account) return nullptr;
    auto startup = WANWebStartup::GetStartupInstance(WANAccount(account).email());
    return startup ? startup->companyContactQuery() : nullptr;
}

QString chipFilePath(const WANAttachmentViewModel& row) {
    const QString url = row.localUrl();
    if (url.isEmpty()) return {};
    const QUrl parsed(url);
    return parsed.isLocalFile() ? parsed.toLocalFile() : (parsed.scheme().isEmpty() ? url : QString());
}

}  // namespace

QKeySequence sendShortcut(const QSettings* settings) {
    const QString stored = settings ? settings->value(QString::fromLatin1(kSendShortcutSetting)).toString() : QString();
    const QKeySequence keys = QKeySequence::fromString(stored, QKeySequence::PortableText);
    return keys.isEmpty() ? QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return) : keys;
}

void storeDefaultSendShortcut(QSettings* settings) {
    const QString key = QString::fromLatin1(kSendShortcutSetting);
    if (!settings || !settings->value(key).toString().isEmpty()) return;
    settings->setValue(key, sendShortcut(nullptr).toString(QKeySequence::PortableText));
}

std::shared_ptr<wan::Account> accountOfCopiedMail(
    const QString& address, const std::function<std::shared_ptr<wan::Account>(const QString&)>& signedInAccount,
    const std::function<std::shared_ptr<wan::Account>()>& firstAccount) {
    std::shared_ptr<wan::Account> first = firstAccount ? firstAccount() : nullptr;
    if (address.isEmpty()) return first;
    if (auto account = signedInAccount ? signedInAccount(address) : nullptr) return account;
    if (first && WANAccount(first).email().compare(address, Qt::CaseInsensitive) == 0) return first;
    return nullptr;
}

void setComposeProgram(ComposeProgram program) { composeWindowProgram() = std::move(program); }
const ComposeProgram& composeProgram() { return composeWindowProgram(); }

// ---------------------------------------------------------------- adapters

using ComposeEditorAdapter = ComposeEditorAdapterT<ComposeEditorUI, ComposeEditorEvents, AtMention>;

class ComposeWindow::HeaderAdapter final : public ComposeHeaderUI, public ComposeHeaderViewControllerDelegate {
public:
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

class ComposeWindow::ToolbarAdapter final : public ComposeToolbarUI, public FormatToolbarDelegate {
public:
    explicit ToolbarAdapter(FormatToolbar& bar) : bar_(bar) { bar_.setDelegate(this); }

    void setEvents(ComposeToolbarEvents* events) override { events_ = events; }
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
    template <class F>
    void call(F f) {
        if (events_) f(*events_);
    }
    FormatToolbar& bar_;
    ComposeToolbarEvents* events_ = nullptr;
};

// What a chip's buttons and menu do: remove its row, retry its failed
// upload, and open, save or copy the file the mail will carry.
class ComposeWindow::ChipLink final : public kvm::attachment::AttachmentChipDelegate {
public:
    ChipLink(ComposeWindow& window, WANAttachmentViewModelPtr row)
        : window_(window), row_(std::move(row)) {}

    void onRemove(kvm::attachment::AttachmentChip&) override {
        // The chip goes with the list's refresh; the row is held until then.
        const auto row = row_;
        QMetaObject::invokeMethod(
            &window_, [w = QPointer<ComposeWindow>(&window_), row] {
                if (w) w->controller().removeAttachments({row});
            },
            Qt::QueuedConnection);
    }
    void onRetry(kvm::attachment::AttachmentChip&) override { window_.controller().retryUploadAttachment(row_); }
    // A chip pressed for its menu, removal or retry becomes the only one
    // selected.
    void onSelect(kvm::attachment::AttachmentChip&) override {
        for (Chip& chip : window_.chips_)
            if (chip.row == row_) chip.view->select();
    }
    void onDeselectAll(kvm::attachment::AttachmentChip&) override {
        for (Chip& chip : window_.chips_) chip.view->deselect();
    }

    // A file of the mail that is not on this computer (a forwarded
    // attachment still on the service) has nothing to open or save yet.
    bool offersFileCommands(kvm::attachment::AttachmentChip&) override { return !filePath().isEmpty(); }

    void onOpen(kvm::attachment::AttachmentChip&) override {
        const QString path = filePath();
        if (path.isEmpty()) return;
        // A program or script is not started by a click in a mail: its
        // folder opens instead.
        if (kvm::WANFileOpenUtil::isExecutableFile(path)) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
            return;
        }
        kvm::attachment::attachmentOpener().openFile(path);
    }
    std::optional<QStringList> applicationsCanOpenFileFromView(kvm::attachment::AttachmentChip&) override {
        applications_.clear();
        QStringList names;
        for (const auto& app : kvm::attachment::applicationsForExtension(QFileInfo(filePath()).suffix())) {
            names << app.name;
            applications_.insert(app.name, app.entryPath);
        }
        return names;
    }
    void onOpenWithApplication(kvm::attachment::AttachmentChip& chip, const QString& application) override {
        const QString path = filePath();
        const QString entry = applications_.value(application);
        if (path.isEmpty()) return;
        if (entry.isEmpty()) return onOpen(chip);
        kvm::attachment::attachmentOpener().openFileWithApplication(path, entry);
    }
    void onSave(kvm::attachment::AttachmentChip&) override {
        if (filePath().isEmpty()) return;
        const QString folder = QFileDialog::getExistingDirectory(
            &window_, kvm::localized(QStringLiteral("mail.attachment.save.title")),
            kvm::attachment::defaultAttachmentListServices()->downloadsFolder());
        if (!folder.isEmpty()) saveInto(folder);
    }
    void onSaveToDownload(kvm::attachment::AttachmentChip&) override {
        if (filePath().isEmpty()) return;
        saveInto(kvm::attachment::defaultAttachmentListServices()->downloadsFolder());
    }
    void onCopy(kvm::attachment::AttachmentChip&) override {
        const QString path = filePath();
        if (path.isEmpty()) return;
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        data->setText(path);
        QGuiApplication::clipboard()->setMimeData(data);
    }

    // The copy's path, or empty when nothing could be written.
    QString saveInto(const QString& folder) {
        const QString path = filePath();
        if (path.isEmpty() || folder.isEmpty() || !QDir().mkpath(folder)) return {};
        const QString name = row_->fileName();
        const QString target =
            kvm::attachment::uniqueTargetPath(folder, QFileInfo(name.isEmpty() ? path : name).fileName());
        QFile source(path);
        if (!source.copy(target)) {
            ComposeAlert alert;
            alert.domain = QStringLiteral("MailCompose");
            alert.description = source.errorString();
            window_.prompts().showAlert(alert);
            return {};
        }
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }

private:
    QString filePath() const {
        if (!row_ || !row_->isLocalExist()) return {};
        const QString path = chipFilePath(*row_);
        return QFileInfo(path).isFile() ? path : QString();
    }

    ComposeWindow& window_;
    WANAttachmentViewModelPtr row_;
    QHash<QString, QString> applications_;
};

// The chips in the list's order: each row keeps its own chip, with the
// progress or failure it shows, for as long as the row is listed.
class ComposeWindow::ChipSource final : public WANHorizonalListViewDataSource {
public:
    explicit ChipSource(ComposeWindow& window) : window_(window) {}
    int numberOfItemsInListView(WANHorizonalListView&) override { return static_cast<int>(window_.chips_.size()); }
    QWidget* cellViewAtRow(WANHorizonalListView&, int row) override {
        return row >= 0 && row < static_cast<int>(window_.chips_.size()) ? window_.chips_[row].view : nullptr;
    }

private:
    ComposeWindow& window_;
};

// ---------------------------------------------------------------- window

ComposeWindow::ComposeWindow(ComposeSource source, QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("KVMMailComposeWindowController"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    const ComposeProgram& program = composeProgram();

    header_ = new ComposeHeaderWidget(this);
    FormatToolbarEnvironment barEnvironment;
    barEnvironment.settings = program.settings;
    barEnvironment.settingCenter = program.settingCenter;
    toolbar_ = new FormatToolbar(this, barEnvironment);
    editor_ = new ComposeEditorView(this);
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
        module->readAttachment(WANAccount(account), mailId, cid, this, [done = std::move(done)](const QVariantList& rows) {
            QList<WANAttachment> found;
            for (const QVariant& row : rows)
                if (row.canConvert<WANAttachment>()) found.push_back(row.value<WANAttachment>());
            if (done) done(found);
        });
    };
    // The page's directory hooks answer from the account's company directory.
    if (auto directory = companyDirectoryOf(program, program.firstAccount ? program.firstAccount() : nullptr)) {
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
        const std::shared_ptr<wan::Account> account = program.firstAccount ? program.firstAccount() : nullptr;
        std::shared_ptr<WANWebCompose> web;
        if (program.webCompose) {
            web = program.webCompose(account);
        } else if (account) {
            web = WANWebCompose::GetWebCompose(WANAccount(account).email(), AccountWebComposeRequests::kMailComposeType);
        }
        if (web) {
            pageRequests_ = std::make_unique<AccountWebComposeRequests>(std::move(web));
            interceptor_ = new H5AppInterceptor(*pageRequests_, editor_);
            editor_->bindPageObject(QStringLiteral("AppInterceptor"), interceptor_);
        }
    }
    editor_->jsEditor().inlineAttachmentMissed = [this](const QString& cid) {
        if (controller_) controller_->pictureNotCarried(cid);
    };

    send_ = new QPushButton(kvm::localized(QStringLiteral("mail.compose.send.button")), this);
    send_->setObjectName(QStringLiteral("sendBtn"));
    send_->setCursor(Qt::PointingHandCursor);
    QFont sendFont = send_->font();
    sendFont.setPixelSize(16);
    send_->setFont(sendFont);
    send_->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgb(61, 162, 253); border-radius: 4px; padding: 4px 24px; }"
        "QPushButton:pressed { color: rgba(255, 255, 255, 0.8); background: rgb(43, 115, 204); }"
        "QPushButton:disabled { background: rgba(61, 162, 253, 0.5); }"));
    autoSaveTip_ = new QLabel(kvm::localized(QStringLiteral("mail.compose.tip.autosave")), this);
    autoSaveTip_->hide();
    savedIndicator_ = new QLabel(QStringLiteral("\u2714"), this);
    savedIndicator_->setStyleSheet(QStringLiteral("color: rgb(11, 209, 61);"));
    savedIndicator_->hide();
    savedTip_ = new QLabel(this);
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
    attachmentScroll_->setWidgetResizable(true);
    attachmentScroll_->setFocusPolicy(Qt::NoFocus);
    attachmentArea_ = new QWidget(attachmentScroll_);
    attachmentArea_->setObjectName(QStringLiteral("attachmentBgPart1"));
    // The chips wrap onto further rows inside the window's width, so that
    // no number of attachments makes the window wider than one chip.
    chipList_ = new WANHorizonalListView(attachmentArea_);
    chipList_->setObjectName(QStringLiteral("attachmentList"));
    chipList_->useSingleLineMode = false;
    chipList_->itemSize = QSizeF(kvm::attachment::KVMSimpleAttachmentView::kWidth,
                                 kvm::attachment::KVMSimpleAttachmentView::kHeight);
    chipList_->itemMargin = QSizeF(kChipGap, kChipGap);
    chipSource_ = std::make_unique<ChipSource>(*this);
    chipList_->dataSource = chipSource_.get();
    auto* chipColumn = new QVBoxLayout(attachmentArea_);
    chipColumn->setContentsMargins(kChipAreaMargins);
    chipColumn->addWidget(chipList_);
    attachmentScroll_->setWidget(attachmentArea_);
    attachmentScroll_->hide();

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(24, 8, 24, 12);
    bottom->addWidget(send_);
    bottom->addSpacing(12);
    bottom->addWidget(autoSaveTip_);
    bottom->addWidget(savedIndicator_);
    bottom->addWidget(savedTip_);
    bottom->addStretch();
    bottom->addWidget(addAttachments_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(attachmentScroll_);
    column->addWidget(toolbar_);
    column->addWidget(editor_, 1);
    column->addLayout(bottom);

    autoSendTip_ = new AutoSendTipView(this);
    autoSendTip_->hide();

    prompts_ = std::make_unique<ComposeDialogPrompts>(this);
    auto editorAdapter = std::make_unique<ComposeEditorAdapter>(*editor_);
    // A link followed in the body opens as one in a mail does: web links in
    // the browser (asking first outside the service), mail links in a new
    // compose window.
    editorAdapter->linkDispatch = [](const QUrl& url) { return kvm::dispatchMailLink(url); };
    editorAdapter_ = std::move(editorAdapter);
    headerAdapter_ = std::make_unique<HeaderAdapter>(*header_);
    toolbarAdapter_ = std::make_unique<ToolbarAdapter>(*toolbar_);

    ComposeEnvironment environment;
    environment.firstAccount = program.firstAccount;
    // Every asset the window hands on is a file: the desktop has no photo
    // library to pick from, so no empty photo-library asset is kept.
    environment.makeFileAsset = [](const QString& path, bool embedded) -> AssetPtr {
        const QUrl url = QUrl::fromLocalFile(path);
        if (embedded) return zorvel::WANFileAsset::withImagePathURL(url);
        return zorvel::WANFileAsset::withFilePathURL(url);
    };
    std::shared_ptr<QSettings> settings = program.settings;
    environment.showAtMentionWarning = [settings] {
        return !settings || settings->value(QStringLiteral("UISetting.values.ShowAtMentionWarning"), true).toBool();
    };
    environment.setShowAtMentionWarning = [settings](bool on) {
        if (settings) settings->setValue(QStringLiteral("UISetting.values.ShowAtMentionWarning"), on);
    };
    environment.storeSendShortcut = [settings] { storeDefaultSendShortcut(settings.get()); };
    environment.addImageProvider = [](zorvel::KVMInlineImageProvider* p) { editorInlineImages().addImageProvider(p); };
    environment.removeImageProvider = [](zorvel::KVMInlineImageProvider* p) {
        editorInlineImages().removeImageProvider(p);
    };
    if (program.adjust) program.adjust(environment);

    // A sender can be chosen once there is more than one to choose from.
    if (program.signedInAccountCount && program.signedInAccountCount() >= 2) source.enableMultiAccounts = true;
    controller_ = std::make_unique<ComposeWindowController>(
        std::move(source), ComposeWindowController::Views{*this, *headerAdapter_, *editorAdapter_, *toolbarAdapter_, *prompts_},
        std::move(environment));

    // Tab from the subject goes into the body, past the formatting bar; the
    // body hands Tab on to Send (see `tabStops`).
    if (QLineEdit* subject = header_->subjectTextField()) subject->installEventFilter(this);
    if (QWidget* view = editor_->composeWebView()) {
        if (view->accessibleName().isEmpty()) view->setAccessibleName(kvm::localized(QStringLiteral("mail.compose.body.name")));
        view->installEventFilter(this);
        for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    // Every command a Tab reaches is named for a screen reader: buttons
    // that show only a picture or a value take their tip's text.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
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
    connect(escapeKey, &QShortcut::activated, this, [this] {
        QPointer<ComposeWindow> self(this);
        editor_->callPageFunction(QStringLiteral("closeMentionOffer"), {}, [self](const QVariant& closedOffer) {
            if (self && !closedOffer.toBool()) self->close();
        });
    });

    resize(860, 680);
    windowController_ = new KVMMailComposeWindowController(this);
    windowController_->windowDidLoad();
    controller_->windowDidLoad();
    // The stored shortcut presses Send.
    sendKey_ = new QShortcut(sendShortcut(settings.get()), this);
    connect(sendKey_, &QShortcut::activated, send_, [this] {
        if (send_->isEnabled()) send_->click();
    });
}

ComposeWindow::~ComposeWindow() {
    // The controller goes first: it may still reach the views.
    if (controller_ && !controller_->isClosed()) controller_->windowWillClose();
    controller_.reset();
    // The page's object goes before the requests it holds.
    delete interceptor_.data();
    // The list outlives the chips' book while the children go.
    chipList_->dataSource = nullptr;
}

ComposeWindow* ComposeWindow::open(ComposeSource source) {
    auto* window = new ComposeWindow(std::move(source));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QStringList ComposeWindow::attachmentTexts() const {
    QStringList out;
    for (const Chip& chip : chips_) out.push_back(chip.view->chip().fileName() + QStringLiteral("  ") + chip.view->chip().fileSize());
    return out;
}

QList<kvm::attachment::KVMSimpleAttachmentView*> ComposeWindow::attachmentChips() const {
    QList<kvm::attachment::KVMSimpleAttachmentView*> out;
    for (const Chip& chip : chips_) out.push_back(chip.view);
    return out;
}

void ComposeWindow::setWindowTitle(const QString& title) {
    if (!title.isNull()) QWidget::setWindowTitle(title);
}

void ComposeWindow::setSendEnabled(bool enabled) { send_->setEnabled(enabled); }
bool ComposeWindow::isSendEnabled() const { return send_->isEnabled(); }

void ComposeWindow::setSenderPopupHidden(bool hidden) {
    if (QComboBox* popup = header_->senderPopUp()) popup->setHidden(hidden);
}

void ComposeWindow::setSenderItems(const QStringList& senders) {
    if (QComboBox* popup = header_->senderPopUp()) {
        popup->clear();
        popup->addItems(senders);
    }
}

void ComposeWindow::setSenderTitle(const QString& title) {
    if (QComboBox* popup = header_->senderPopUp()) popup->setCurrentText(title);
}

void ComposeWindow::setAutoSaveTipVisible(bool visible) { autoSaveTip_->setVisible(visible); }

void ComposeWindow::showSavedDraftTip(const QString& text) {
    savedTip_->setText(text);
    savedTip_->show();
    savedIndicator_->show();
}

void ComposeWindow::showAutoSendTip(bool isDraft) {
    autoSendTip_->setIsDraft(isDraft);
    placeAutoSendTip();
    autoSendTip_->show();
    autoSendTip_->raise();
}

void ComposeWindow::hideAutoSendTip() { autoSendTip_->hide(); }

void ComposeWindow::placeAutoSendTip() {
    const QSize size = autoSendTip_->sizeHint();
    autoSendTip_->setGeometry((width() - size.width()) / 2, height() - 80 - size.height(), size.width(), size.height());
}

void ComposeWindow::setAttachmentListHidden(bool hidden) {
    listHidden_ = hidden;
    fitAttachmentArea();
}

void ComposeWindow::fitAttachmentArea() {
    const bool shown = !listHidden_ && !chips_.empty();
    attachmentScroll_->setVisible(shown);
    if (!shown) return;
    // As tall as the chips' rows, up to a few; the rest scroll.
    const int margins = kChipAreaMargins.top() + kChipAreaMargins.bottom();
    const int width = std::max(attachmentScroll_->viewport()->width(), this->width()) - kChipAreaMargins.left() -
                      kChipAreaMargins.right();
    const int rows = chipList_->heightForWidth(width) + margins;
    const int most = margins + kVisibleChipRows * kvm::attachment::KVMSimpleAttachmentView::kHeight +
                     (kVisibleChipRows - 1) * kChipGap;
    attachmentScroll_->setVerticalScrollBarPolicy(rows > most ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    attachmentScroll_->setFixedHeight(std::min(rows, most));
}

void ComposeWindow::refreshAttachments(const QList<WANAttachmentViewModelPtr>& rows) {
    // A row still listed keeps its chip, with the progress or failure it
    // shows; a row no longer listed takes its chip with it.
    std::vector<Chip> kept;
    for (const auto& row : rows) {
        if (!row) continue;
        auto same = std::find_if(chips_.begin(), chips_.end(), [&](const Chip& c) { return c.row == row; });
        if (same != chips_.end()) {
            kept.push_back(std::move(*same));
            chips_.erase(same);
            continue;
        }
        Chip chip;
        chip.row = row;
        chip.view = new kvm::attachment::KVMSimpleAttachmentView(chipList_);
        chip.link = std::make_unique<ChipLink>(*this, row);
        chip.view->setDelegate(chip.link.get());
        chip.view->setEditable(true);
        chip.view->setAttchmentType(row->isBigAttachment() ? kvm::attachment::AttachmentChip::kBigAttachmentType : 0);
        const QString name = row->fileName();
        chip.view->setFileName(name);
        const QString size = QStringLiteral("(%1)").arg(row->displaySize());
        const QString expiry = chipExpiry(*row);
        chip.view->setFileSize(expiry.isEmpty() ? size : QStringLiteral("%1 %2").arg(size, expiry));
        chip.view->setProgress(uploadProgressOf(*row));
        chip.view->setAccessibleName(chipSpokenName(chip.view->chip(), expiry));
        chip.view->removeButton()->setAccessibleName(
            QStringLiteral("%1 %2").arg(kvm::localized(QStringLiteral("attachment.remove")), name));
        chip.view->retryButton()->setAccessibleName(
            QStringLiteral("%1 %2").arg(kvm::localized(QStringLiteral("mail.attachment.retry")), name));
        kept.push_back(std::move(chip));
    }
    for (Chip& gone : chips_) {
        gone.view->setDelegate(nullptr);
        gone.view->hide();
        gone.view->deleteLater();
    }
    chips_ = std::move(kept);
    renderChips();
}

void ComposeWindow::updateAttachmentProgress(const WANAttachmentViewModelPtr& row, double progress) {
    for (Chip& chip : chips_) {
        if (chip.row != row) continue;
        chip.view->setProgress(progress);
        chip.view->setAccessibleName(chipSpokenName(chip.view->chip(), chipExpiry(*chip.row)));
    }
}

void ComposeWindow::updateAttachmentError(const WANAttachmentViewModelPtr& row, qint64 code, const QString& error) {
    for (Chip& chip : chips_) {
        if (chip.row != row) continue;
        chip.view->setError(code);
        chip.view->setAccessibleName(chipSpokenName(chip.view->chip(), chipExpiry(*chip.row)));
        if (!error.isEmpty()) chip.view->errorInfoImageView()->setToolTip(chip.view->chip().errorToolTip() + u' ' + error);
    }
}

void ComposeWindow::renderChips() {
    chipList_->reloadData();
    fitAttachmentArea();
}

void ComposeWindow::animateClose(std::function<void()> closed) {
    if (animating_) return;
    animating_ = true;
    // The frame it had goes to the next compose window.
    const QByteArray frame = saveGeometry();
    QScreen* screen = QGuiApplication::screenAt(geometry().topLeft());
    const int top = screen ? screen->availableGeometry().top() : 0;
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
    fade->setDuration(kCloseAnimationMs);
    fade->setEndValue(0.0);
    auto* fold = new QPropertyAnimation(this, "geometry", group);
    fold->setDuration(kCloseAnimationMs);
    const QRect now = geometry();
    fold->setEndValue(QRect(now.x(), top, now.width(), 1));
    group->addAnimation(fade);
    group->addAnimation(fold);
    connect(group, &QAbstractAnimation::finished, this, [this, frame, closed = std::move(closed)] {
        // Faded out, the window takes its frame back unseen, so that the
        // frame kept as it closes is the one it had, not the folded one.
        restoreGeometry(frame);
        closeApproved_ = true;
        close();
        if (closed) closed();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ComposeWindow::closeWindow() {
    closeApproved_ = true;
    // Asked from inside a close request too: the close runs on the next turn.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

QObject* ComposeWindow::closeHandle() {
    if (!closeHandle_) {
        closeHandle_ = new QObject(this);
        closeHandle_->setObjectName(QStringLiteral("composeWindowHandle"));
    }
    return closeHandle_;
}

void ComposeWindow::closeEvent(QCloseEvent* event) {
    if (closeApproved_ || controller_->isClosed()) {
        controller_->windowWillClose();
        event->accept();
        if (closeHandle_) {
            QEvent closed(QEvent::Close);
            QCoreApplication::sendEvent(closeHandle_, &closed);
        }
        return;
    }
    event->ignore();
    controller_->requestClose();
}

QList<QWidget*> ComposeWindow::tabStops() const {
    QList<QWidget*> stops;
    auto add = [&](QWidget* w) {
        if (w && w->isVisibleTo(this) && w->isEnabled()) stops.push_back(w);
    };
    add(header_->senderPopUp());
    add(header_->toTokenField());
    add(header_->ccTokenField());
    add(header_->bccTokenField());
    add(header_->expandCCBCCButton());
    add(header_->subjectTextField());
    add(editor_->composeWebView());
    add(send_);
    add(addAttachments_);
    add(header_->addAttachmentButton());
    add(header_->addAttachmentEXButton());
    for (QToolButton* button : toolbar_->findChildren<QToolButton*>()) {
        if (button->focusPolicy() & Qt::TabFocus) add(button);
    }
    for (const Chip& chip : chips_) {
        add(chip.view->retryButton());
    }
    return stops;
}

bool ComposeWindow::moveTabFocus(bool next) {
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty()) return false;
    QWidget* focused = focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (focused && (stops[i] == focused || stops[i]->isAncestorOf(focused))) {
            at = i;
            break;
        }
    }
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* target = stops[to];
    if (target == editor_->composeWebView()) {
        editor_->setEditorFocus(true);
    } else {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    return true;
}

bool ComposeWindow::focusNextPrevChild(bool next) { return moveTabFocus(next) || QWidget::focusNextPrevChild(next); }

bool ComposeWindow::eventFilter(QObject* watched, QEvent* event) {
    QWidget* view = editor_ ? editor_->composeWebView() : nullptr;
    if (view && event->type() == QEvent::ChildAdded && watched == view) {
        // The web view's input widget comes with the page.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
    }
    if (view && event->type() == QEvent::KeyPress && watched != view && view->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        // Tab leaves the body for the next command instead of staying in the page.
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_Tab && !mods) return moveTabFocus(true);
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier))
            return moveTabFocus(false);
    }
    if (event->type() == QEvent::KeyPress && watched == header_->subjectTextField()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            editor_->setEditorFocus(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComposeWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The shortcut fires only in the active window: reading it whenever the
    // window becomes active follows a change made in the preferences.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && sendKey_)
        sendKey_->setKey(sendShortcut(composeProgram().settings.get()));
}

void ComposeWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    header_->setPreferredTokenFieldWidth(width() - 96);
    if (!chips_.empty()) fitAttachmentArea();
    if (autoSendTip_->isVisible()) placeAutoSendTip();
}

// ---------------------------------------------------------------- the program's windows

ComposeSource ComposeSessionWindows::sourceFor(Kind kind, const WANMail& mail) {
    switch (kind) {
    case Kind::Reply: return ComposeSource::forReply(mail, false, false);
    case Kind::ReplyAll: return ComposeSource::forReply(mail, true, false);
    case Kind::ReplyAllWithAttachments: return ComposeSource::forReply(mail, true, true);
    case Kind::Forward: return ComposeSource::forForward(mail);
    case Kind::SendAgain: return ComposeSource::forSendAgain(mail);
    case Kind::SameRecipients: return ComposeSource::forSameRecipients(mail);
    case Kind::EditDraft: return ComposeSource::forEditDraft(mail);
    case Kind::ComposingMail: return ComposeSource::forComposingMail(mail);
    }
    return ComposeSource::defaultSource();
}

QObject* ComposeSessionWindows::controllerFor(Kind kind, const WANMail& mail) {
    // The window manager keeps the handle: a close the window holds back
    // for its question must not let the manager delete the window.
    return (new ComposeWindow(sourceFor(kind, mail)))->closeHandle();
}

void ComposeSessionWindows::showWindow(QObject* controller) {
    QObject* held = controller && controller->parent() ? controller->parent() : controller;
    if (auto* window = qobject_cast<ComposeWindow*>(held)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void ComposeSessionWindows::bringToFront(QObject* controller) { showWindow(controller); }

ComposeSource sourceForMailto(const QStringList& to, const QStringList& cc, const QStringList& bcc,
                              const QString& subject, const QString& body) {
    ComposeSource source;
    auto recipients = [](const QStringList& addresses) {
        QList<ComposeRecipient> out;
        for (const QString& address : addresses) {
            if (auto r = ComposeRecipient::fromAddress(address)) out.push_back(*r);
        }
        return out;
    };
    source.to = recipients(to);
    source.cc = recipients(cc);
    source.bcc = recipients(bcc);
    source.subject = subject;
    source.body = body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    source.isHtml = true;
    return source;
}

void restoreComposingMails(const WANAccount& account, int maxCount, std::function<void(const QList<QObject*>&)> opened) {
    auto module = WANMailModule::GetInstance();
    if (!module || account.isNull()) return;
    RestoreComposeHooks hooks;
    hooks.queryComposingMails = [module, account](const std::shared_ptr<wan::Account>&,
                                                  std::function<void(const QList<WANMail>&)> done) {
        module->queryComposingMails(account, true, QCoreApplication::instance(), std::move(done));
    };
    hooks.open = [](const ComposeSource& source) -> QObject* { return ComposeWindow::open(source); };
    restoreMailComposeIfNeeded(account.toCore(), maxCount, hooks, std::move(opened));
}

}  // namespace compose

