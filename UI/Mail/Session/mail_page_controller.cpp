/*
 * Decides what the three columns of the mail page show and carries out the refreshes the window
 * asks for. Start-up, the toggle button and a late account all end in setupWithShowMode, which
 * pauses one folder list, fills the other and has the view lay itself out. Both lists share the
 * one presenter held here, which stays null until an account exists. Notifications from the bus
 * drive the right column and the late set-up.
 */
#include "UI/Mail/Session/mail_page_controller.h"

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/compact_folder_list.h"
#include "UI/Mail/Session/folder_sidebar_controller.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/records/wan_session.h"
#include "bridge/presenters/wan_folder_list_presenter.h"
#include "presenters/zorvel_gen/folder_list.h"

namespace mailsession {

namespace {

const QString kSessionSelected = QStringLiteral("kSessionSelected");

QString settingKey(const char* name) { return QString::fromLatin1(name); }

// A calendar conversation: its invitation view takes the right column.
constexpr qint32 kCalendarBizType = 1;

}  // namespace

std::shared_ptr<WANFolderListPresenter> MailPageCore::createFolderListPresenter() {
    const auto current = account();
    if (!current || current->isNull()) return nullptr;
    // No callback object: the sidebar would do nothing on any of its calls.
    return WANFolderListPresenter::CreateInstance(*current, nullptr);
}

void MailPageCore::refreshMailForFolder(const WANFolder& folder, QObject* receiver, Done finished) {
    auto mail = mailModule();
    const auto current = account();
    // Without a mail module there is no answer to wait for; the window's
    // refresh must still end.
    if (!mail || !current) return finished();
    mail->refreshMailForFolders({folder}, *current, receiver, finished, [finished](const WANError&) { finished(); });
}

void MailPageCore::refreshMailForTag(const WANTag& tag, QObject* receiver, Done finished) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return finished();
    mail->refreshMailForTag(tag, *current, receiver, finished, [finished](const WANError&) { finished(); });
}

void MailPageCore::refreshTags() {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->refreshTags(*current, nullptr, [] {}, [](const WANError&) {});
}

void MailPageCore::openURL(const QString& url) {
    // The router is held weakly, so once it has been destroyed addresses go to the base class
    // again.
    if (router_) {
        router_->open(url);
        return;
    }
    FolderSidebarCore::openURL(url);
}

MailPageController::MailPageController(MailPageCore& core, biz::UISettingCenter& settings, QObject* parent)
    : QObject(parent), core_(core), settings_(settings) {}

MailPageController::~MailPageController() = default;

void MailPageController::viewDidLoad() {
    // May be null when there is no account yet; adoptAccount tries again when the ready
    // notification arrives.
    presenter_ = core_.createFolderListPresenter();
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, this,
            [this](const QString& name, const QVariantMap& info) {
                if (name == kSessionSelected) onMailSessionSelected(info);
                // An empty list (a folder without mail) leaves no calendar
                // conversation's invitations shown: the reader, which shows
                // nothing then, takes the column back.
                if (name == QLatin1String(kvm::kMailNotificationSessionListEmpty) && view_) view_->showReadingPane();
                // A page made before the account was known fills itself
                // once it is.
                if (name == QLatin1String(kvm::KVMSDKContext::kReadyNotification)) adoptAccount();
            });
    // Setting the mode also writes it back, so an unusable stored value is replaced at the first
    // load: a stored 7 becomes 0 in the settings too.
    setShowMode(storedShowMode(settings_.settingWithKey(settingKey(kShowingModeKey))));
    setupWithShowMode(showMode_);
}

void MailPageController::adoptAccount() {
    // Repeated ready notifications end here once a presenter exists, so the lists are not filled a
    // second time.
    if (presenter_) return;
    presenter_ = core_.createFolderListPresenter();
    if (!presenter_) return;
    // A list controller created before the account was known holds a null presenter. Both get the
    // new one before the set-up below, which fills the active list from it.
    if (folderController_) folderController_->setFolderListPresenter(presenter_);
    if (compactController_) compactController_->setFolderListPresenter(presenter_);
    setupWithShowMode(showMode_);
}

quint64 MailPageController::storedShowMode(const QVariant& stored) {
    // A mode other than 0 and 1 would leave the columns empty; it counts as
    // the full sidebar.
    bool known = false;
    const quint64 mode = stored.toULongLong(&known);
    // A stored 1 or "1" gives 1, while 0, 7, "abc" and a missing value give 0.
    return known && mode == 1 ? 1 : 0;
}

void MailPageController::setShowMode(quint64 mode) {
    showMode_ = mode;
    settings_.setSetting(QVariant::fromValue(mode), settingKey(kShowingModeKey));
}

FolderSidebarController* MailPageController::folderViewController() {
    if (!folderController_) {
        folderController_ = std::make_unique<FolderSidebarController>(core_);
        folderController_->setFolderListPresenter(presenter_);
    }
    return folderController_.get();
}

CompactFolderListController* MailPageController::simpleMailFolderViewController() {
    if (!compactController_) {
        compactController_ = std::make_unique<CompactFolderListController>(core_);
        compactController_->setFolderListPresenter(presenter_);
    }
    return compactController_.get();
}

void MailPageController::toggleFolderList() {
    // setShowMode accepts any number, so a mode above 1 is possible here; the button then does
    // nothing.
    if (showMode_ > 1) return;
    setShowMode(showMode_ == 0 ? 1 : 0);
    setupWithShowMode(showMode_);
}

// The order matters: the list being left is paused before the shared presenter changes its display
// type, and the new list is filled only after that change. The view comes last, when the mode's
// controller is sure to exist.
void MailPageController::setupWithShowMode(quint64 mode) {
    if (mode == 1) {
        if (folderController_) folderController_->pause();
        if (presenter_) presenter_->switchDisplayType(1);
        simpleMailFolderViewController()->setupDataForAccount();
    } else if (mode == 0) {
        if (compactController_) compactController_->pause();
        if (presenter_) presenter_->switchDisplayType(0);
        folderViewController()->setupDataForAccount();
    } else {
        return;
    }
    if (view_) view_->layoutShowMode(mode);
}

WANFolder MailPageController::currentFolder() const {
    // Asks only the list on show and does not create it: before its first use the answer is a null
    // folder.
    if (showMode_ == 1) return compactController_ ? compactController_->currentFolder() : WANFolder();
    return folderController_ ? folderController_->currentFolder() : WANFolder();
}

WANTag MailPageController::currentTag() const {
    if (showMode_ == 1) return compactController_ ? compactController_->currentTag() : WANTag();
    return folderController_ ? folderController_->currentTag() : WANTag();
}

void MailPageController::onCreateNew() { core_.openURL(QString::fromLatin1(biz::PageRouter::kMailCreate)); }

void MailPageController::onMailSessionSelected(const QVariantMap& info) {
    if (!view_) return;
    const QVariant value = info.value(QStringLiteral("session"));
    // A missing value or one of another type becomes a null session, which leads to the reading
    // pane below.
    const WANSession session =
        value.metaType() == QMetaType::fromType<WANSession>() ? value.value<WANSession>() : WANSession();
    // A single mail or a normal conversation: the reader loads it itself.
    if (session.isNull() || session.bizType() == 0) {
        view_->showReadingPane();
    } else if (session.bizType() == kCalendarBizType) {
        view_->showCalendarSession(session);
    }
}

void MailPageController::refreshData() {
    const WANFolder folder = currentFolder();
    const WANTag tag = currentTag();
    QPointer<MailPageController> self(this);
    // The answer may arrive after the page is gone, so the callback holds a weak pointer and does
    // nothing then.
    const auto answered = [self] {
        if (self) self->finishRefreshAfter(kAnsweredRefreshMs);
    };
    // While the crawler runs, no mail is requested for the folder or tag, and the refresh is
    // simply reported done after 3000 ms. Otherwise a folder that is not local goes before a tag,
    // and a local folder without a tag also takes the timed ending.
    if (core_.isCrawlerRunning()) {
        finishRefreshAfter(kIdleRefreshMs);
    } else if (!folder.isNull() && !folder.isLocalFolder()) {
        core_.refreshMailForFolder(folder, this, answered);
    } else if (!tag.isNull()) {
        core_.refreshMailForTag(tag, this, answered);
    } else {
        finishRefreshAfter(kIdleRefreshMs);
    }
    // Both syncs are started in every case, even while the crawler runs, and neither delays the
    // end of the refresh.
    core_.refreshFolderList();
    core_.refreshTags();
}

void MailPageController::finishRefreshAfter(int ms) {
    kvm::uiClock().schedule(ms, this, [this] {
        // The view is checked when the delay has passed, not when it starts, because it may have
        // been detached meanwhile.
        if (view_) view_->refreshDidFinish();
    });
}

QList<int> MailPageController::storedWidths(const QVariant& stored) {
    const QVariantList list = stored.toList();
    // Anything but exactly three entries, including a missing setting, gives 180, 320 and 778, so
    // callers can index the result without checking its size.
    if (list.size() != 3) return defaultWidths();
    QList<int> widths;
    // Fractions are cut off, not rounded: 180.6 becomes 180.
    for (const QVariant& width : list) widths.push_back(static_cast<int>(width.toFloat()));
    return widths;
}

void MailPageController::saveSubviewPositions() {
    if (!view_) return;
    QVariantList widths;
    for (int width : view_->columnWidths()) widths.push_back(width);
    settings_.setSetting(widths, settingKey(kSubviewsKey));
}

void MailPageController::restoreSubviewPositions() {
    if (!view_) return;
    const QList<int> widths = storedWidths(settings_.settingWithKey(settingKey(kSubviewsKey)));
    // The third width is stored but not passed on, since the right column takes whatever space is
    // left.
    view_->placeColumns(widths[0], widths[1]);
}

}  // namespace mailsession
