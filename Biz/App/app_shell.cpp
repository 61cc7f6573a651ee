#include "Biz/CrashReporter/Upload/crash_upload_queue.h"
#include "Biz/CrashReporter/Upload/device_info.h"
#include "Biz/CrashReporter/crash_reporter.h"
#include "Biz/App/app_shell.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QPainter>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QMenu>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QListView>
#include <QApplication>
#include <QWebEnginePage>
#include <QScrollBar>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "Biz/App/kits.h"
#include "Biz/App/real_core.h"
#include "Biz/App/main_window.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "Biz/App/preferences_signature_pane.h"
#include "Biz/App/preferences_window.h"
#include "Biz/App/send_feedback.h"
#include "Biz/Navigator/Window/navigator_window.h"
#include "Biz/App/system_version_check.h"
#include "Biz/Desktop/desktop_notifier.h"
#include "Biz/Desktop/global_hotkeys.h"
#include "Biz/Desktop/new_mail_notices.h"
#include "Biz/Desktop/qt_sound_output.h"
#include "UI/Components/Zorvel/Login/login_web_page.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reader_window.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "UI/Components/Zorvel/Recovery/kvm_recovery_view_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip.h"
#include "UI/Mail/Compose/compose_editor_view.h"
#include "UI/Mail/Compose/drop_zone_overlay.h"
#include "UI/Mail/Compose/compose_header_view.h"
#include "UI/Mail/Compose/compose_prompts.h"
#include "UI/Mail/Compose/compose_window.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Biz/Desktop/sound_manager.h"
#include "Biz/Desktop/status_item.h"
#include "Biz/App/tour_peer_inbox.h"
#include "Biz/App/tray_icon.h"
#include "bridge/sdk/notification_relay.h"
#include "Biz/Desktop/xcb_hotkey_grabber.h"
#include "Biz/Feedback/feedback_window.h"
#include "Biz/Logger/log_file_uploader.h"
#include "Biz/Logger/wan_logger_imp.h"
#include "Biz/Patch/logic_patch_manager.h"
#include "Biz/System/system_util.h"
#include "Biz/Settings/notification_bus.h"
#include "Biz/Settings/ui_setting_center.h"
#include "Biz/Windows/quick_search_window.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/retrieval/wan_login_router.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/records/wan_folder.h"
#include "bridge/sdk/wan_open_sdk.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "bridge/start.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/skeleton/sdk/startup_settings.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Common/wan_avatar_downloader.h"
#include "UI/Components/Common/wan_image_manager.h"
#include "UI/Login/kvm_login_window_controller.h"
#include "presenters/login/login_presenter.h"
#include "presenters/zorvel_gen/login_ui.h"
#include "retrieval/login/builtin_server_config.h"
#include "UI/Components/Zorvel/H5/kvm_signature_inline_images.h"

namespace biz {

namespace {

// How long a tour step waits for what it shows.
constexpr qint64 kStepTimeoutMs = 60000;
constexpr int kInboxType = 0;

QJsonObject readSettingsMember(const QString& path, const QString& member) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(member).toObject();
}

// Whether the monitor's output holds `text` yet.
bool monitorRecorded(const QString& path, const char* text) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

void say(const QString& text) { std::fprintf(stderr, "quenrak: %s\n", text.toLocal8Bit().constData()); }

}  // namespace

AppShell::AppShell(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

AppShell::~AppShell() { shutdown(); }

bool AppShell::createUILayer() {
    std::string error;
    auto settings = wan::StartupSettings::Load(options_.settingsFile.toStdString(), error);
    if (!settings) {
        say(QStringLiteral("the settings were not read: ") + QString::fromStdString(error));
        return false;
    }
    startup_ = std::make_unique<wan::StartupSettings>(std::move(*settings));
    WANSDKEntrance::Resources resources = WANSDKEntrance::resources();
    resources.settingsFile = options_.settingsFile;
    WANSDKEntrance::setResources(resources);

    // The log first, so that the start-up's own lines are in it.
    logger_ = std::make_shared<WANLoggerImp>(WANLoggerImp::defaultFolder(resources.bundleId.toStdString()));
    WANSDKEntrance::injectLogger(logger_);
    installQtMessageHandler();
    logUploader_ = std::make_unique<LogFileUploader>(LogFileUploader::programHooks(logger_));
    zorvel::Logger::info("Application Launch with locale = " + options_.locale.toStdString());

    if (!options_.store) options_.store = UISettingCenter::openStore(resources.bundleId);
    settings_ = std::make_unique<UISettingCenter>(options_.store, QStringLiteral(QUENRAK_BUILD_NUMBER));
    settings_->setCalendarHelperHook(
        [](bool on) { zorvel::Singleton<wan::SDKConfigData>::sharedInstance()->setCalendarHelper(on); });
    settings_->loadAllSetting();

    // The shared controls' icons and avatars; the avatars are fetched
    // through the signed-in user's mail root (none before the sign-in).
    QXCityIconFont::install();
    installAvatarPipeline();
    WANAvatarDownloader::setSharedMailRootProvider([this] {
        auto platform = WANPlatform::GetPlatform();
        if (!platform || account_.isNull()) return WANMailRoot();
        return platform->GetRootByEmail(account_.email());
    });

    UILayer::Hooks hooks;
    hooks.hasAccount = [this] { return !account_.isNull(); };
    hooks.showMainWindow = [this] { createMainWindow(); };
    hooks.raiseMainWindow = [this] { raiseShownWindow(); };
    hooks.mainWindowVisible = [this] { return shownWindow() && shownWindow()->isVisible(); };
    hooks.composeVisible = [] { return compose::ComposeWindowController::isVisible(); };
    hooks.compose = [this](const MailLink& link) {
        composed_.push_back(link);
        openCompose(link);
    };
    // Until the event and contact editors exist the create routes only
    // say what they were asked.
    hooks.newCalendarEvent = []() -> QObject* {
        zorvel::Logger::info("shell: a create action asks for an event editor");
        return nullptr;
    };
    hooks.editContact = [](const QString&) { zorvel::Logger::info("shell: a create action asks for a contact editor"); };
    hooks.openFile = [this](const QString& path) {
        openedFiles_.push_back(path);
        zorvel::Logger::info("shell: a mail file asks to be opened");
    };
    hooks.online = [] { return true; };
    hooks.refreshFolders = [this] {
        if (auto folders = WANFolderModule::GetInstance()) folders->refreshAllFolders(account_, this, [] {}, [](const WANError&) {});
    };
    // New mail as desktop notifications, for the signed-in account.
    notifier_ = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus());
    NewMailNotices::Hooks notices;
    notices.account = [this] { return account_; };
    // A notification's own action shows its mail in a reading window.
    notices.openReader = [](const QString& key, const WANMail& mail) { kvm::DetachedReaderWindow::openMail(key, mail); };
    KVMSoundManager::sharedInstance().setOutput(std::make_shared<QtSoundOutput>([] { QApplication::beep(); }));
    notices.playSound = [this] {
        if (settings_ && settings_->playIncomingSound())
            KVMSoundManager::sharedInstance().playSoundEffect(KVMSoundManager::kNewMailArrived);
    };
    notices_ = std::make_unique<NewMailNotices>(notifier_.get(), std::move(notices));
    notices_->installInto(hooks);
    hooks.deliver = [this, deliver = std::move(hooks.deliver)](const QString& itemId) {
        deliver(itemId);
        ++noticesDelivered_;
    };
    hooks.notificationMode = [this] { return settings_->desktopNotificationMode(); };
    createStatusItem();
    ui_ = std::make_unique<UILayer>(std::move(hooks));
    NewMailNotices::relayPushedNotices(ui_.get(), [this](const QByteArray& json) { ui_->handlePushMailReceived(json); });
    update_ = std::make_unique<UpdateCheck>(systemModuleVersionCheck(this), [this](const QString& version) {
        if (QMainWindow* window = shownWindow())
            window->statusBar()->showMessage(QStringLiteral("Version %1 is available").arg(version));
    });
    dayNotifier_ = std::make_unique<SignificantTimeChangeNotifier>();
    connect(&NotificationBus::shared(), &NotificationBus::posted, dayNotifier_.get(), [this](const QString& name) {
        if (name == QLatin1String("kApplicationReopenedNotification")) dayNotifier_->appReopened();
    });
    return true;
}

void AppShell::createBizLayer(std::function<void()> ready) {
    core_ = std::make_unique<RealCore>(*startup_, logger_);
    if (settings_) installSystemCalendars(*settings_);
    const QJsonObject application = readSettingsMember(options_.settingsFile, QStringLiteral("application"));
    const QJsonObject robot = readSettingsMember(options_.settingsFile, QStringLiteral("robot"));
    QStringList mentions;
    for (const auto& mention : robot.value(QStringLiteral("mentions")).toArray()) mentions << mention.toString();
    core_->setRobotSettings({robot.value(QStringLiteral("webhook")).toString(),
                             robot.value(QStringLiteral("accessToken")).toString(), mentions});
    core_->setFeedbackRecipient(application.value(QStringLiteral("feedbackAddress")).toString(),
                                application.value(QStringLiteral("feedbackName")).toString());
    BizLayer::Identity identity{QString::fromStdString(startup_->appName), QString::fromStdString(startup_->appKey),
                                QString::fromStdString(startup_->clientId),
                                QString::fromStdString(startup_->clientSecret),
                                QString::fromStdString(startup_->appVersion)};
    BizLayer::Splash splash;
    splash.show = [this] {
        splash_ = new QLabel(QStringLiteral("Quenrak is starting ..."));
        splash_->setAttribute(Qt::WA_DeleteOnClose);
        splash_->setAlignment(Qt::AlignCenter);
        splash_->resize(320, 120);
        splash_->show();
    };
    splash.hide = [this] {
        if (splash_) splash_->close();
    };
    biz_ = std::make_unique<BizLayer>(*core_, identity, splash);
    biz_->setSignatureImages(zorvel::signatureImageSeams());
    connect(biz_.get(), &BizLayer::ready, this, std::move(ready));
}

void AppShell::createContexts() {
    sdkContext_ = std::make_shared<SDKContext>();
    kvm::setSDKContext(sdkContext_);
    appContextData_ = std::make_unique<AppContextData>();
}

void AppShell::runPatch() {
    const WANSDKEntrance::Resources resources = WANSDKEntrance::resources();
    LogicPatchManager(options_.store, QStringLiteral(QUENRAK_SHORT_VERSION),
                      {cacheFolder(resources.bundleId), dataFolder(resources.bundleId)})
        .runPatch();
}

void AppShell::startBizLayer() {
    // The login window's password step signs in through the login router,
    // whose factory the SDK runs when it loads, over the settings' domain
    // rules; a bare user name is offered the settings' login domains.
    std::string routingError;
    if (auto routing = wan::RoutingData::Parse(startup_->loginRouting, routingError)) {
        wan::RoutingData::Install(std::move(*routing));
    } else {
        say(QStringLiteral("the login routing was not read: ") + QString::fromStdString(routingError));
    }
    wan::LoginPresenter::SetProposalDomains(startup_->loginDomains);
    WANLoginRouter::InstallIMAPSMTPSupport();
    loaded_ = true;
    biz_->start([this] { return settings_->calendarHelperEnable(); });
}

void AppShell::startUILayer() {
    entrance_ = core_->entrance();
    accounts_ = entrance_ ? entrance_->accountModule() : nullptr;
    if (!accounts_) {
        fail(QStringLiteral("start"), QStringLiteral("the SDK has no account module"));
        return;
    }
    signIn();
}

void AppShell::setSDKContextReady() {
    if (sdkContext_) sdkContext_->setSDKReady(true);
    if (update_) update_->setSDKReady(true);
}

bool AppShell::isUpdating() const { return update_ && update_->isUpdating(); }

void AppShell::checkUpdate() {
    if (update_) update_->checkUpdate(account_.email(), !account_.isNull());
}

void AppShell::signIn() {
    // A tour signs in through the login window, typing what it was given.
    if (!options_.tourFolder.isEmpty() && !options_.address.isEmpty()) {
        showLogin();
        tourLogin();
        return;
    }
    if (options_.address.isEmpty()) {
        for (const WANAccount& account : accounts_->getAllAccounts()) {
            if (accounts_->HasLogin(account)) {
                showMain(account);
                return;
            }
        }
        showLogin();
        return;
    }
    const QString password = options_.password;
    options_.password.fill(QChar(u'\0'));
    options_.password.clear();
    accounts_->login(
        options_.address, password, QString(), QString(), QString(), true, this,
        [this](const WANAccount& account) { showMain(account); },
        [this](const WANLoginFailure& failure) {
            fail(QStringLiteral("sign-in"), QStringLiteral("%1 %2").arg(failure.error.code()).arg(failure.error.message()));
        });
}

void AppShell::showLogin() {
    KVMLoginWindowController::Hooks hooks;
    hooks.createPresenter = [](const std::shared_ptr<zorvel_gen::LoginInterface>& ui) {
        return zorvel_gen::LoginUI::CreateInstance(nullptr, ui);
    };
    hooks.loginMethod = [](const QString& email) {
        auto sdk = WANOpenSDK::GetSDK();
        return sdk ? static_cast<int>(sdk->GetLoginMethodWithEmail(email)) : 0;
    };
    // The core runs in the environment of its start-up settings; another
    // one needs a relaunch with other settings, so the choice is only kept.
    hooks.switchEnvironment = [](int environment) {
        zorvel::Logger::info("login: environment " + std::to_string(environment));
    };
    hooks.store = options_.store;
    hooks.environment = startup_->rpc.environment;
    // The web step: the organisation's sign-in names and hosts are settings;
    // the page itself is under the account's "sso" base.
    zorvel::LoginWebSettings web;
    const auto setting = [this](const char* key, const char* fallback) {
        const QString name = QString::fromLatin1(key);
        return options_.store ? options_.store->value(name, QString::fromLatin1(fallback)).toString()
                              : QString::fromLatin1(fallback);
    };
    web.ssoAppName = setting("login.ssoAppName", "quenrak");
    web.backHost = setting("login.ssoBackHost", "sso-back.quenrak.invalid");
    web.twoFactorCallbackHost = setting("login.twoFactorCallbackHost", "two-factor-back.quenrak.invalid");
    web.language = kvm::wan_preferredLanguage();
    hooks.webPage = zorvel::LoginWebPage::maker(std::move(web));
    login_ = new KVMLoginWindowController(std::move(hooks));
    login_->setAttribute(Qt::WA_DeleteOnClose);
    connect(login_, &KVMLoginWindowController::loginSucceeded, this, [this](const std::shared_ptr<wan::Account>& account) {
        if (login_) login_->close();
        showMain(WANAccount(account));
    });
    connect(login_, &QObject::destroyed, this, [this] {
        if (account_.isNull() && options_.tourFolder.isEmpty()) emit finished(0);
    });
    login_->show();
}

void AppShell::tourLogin() {
    const QString address = options_.address;
    const QString password = options_.password;
    options_.password.fill(QChar(u'\0'));
    options_.password.clear();
    login_->scene1()->userNameField()->setText(address);
    waitFor(QStringLiteral("login-account"), [this] { return login_ && login_->scene1()->continueButton()->isEnabled(); },
            [this, password] {
                savePicture(login_, QStringLiteral("login-account"), 1);
                login_->scene1()->continueButton()->click();
                waitFor(QStringLiteral("login-password"),
                        [this] { return login_ && login_->currentScene() == login_->scene2(); },
                        [this, password] {
                            login_->scene2()->passwordField()->setText(password);
                            waitFor(QStringLiteral("login-password"),
                                    [this] { return login_ && login_->scene2()->loginButton()->isEnabled(); },
                                    [this] {
                                        savePicture(login_, QStringLiteral("login-password"), 2);
                                        login_->scene2()->loginButton()->click();
                                    });
                        });
            });
    connect(login_, &KVMLoginWindowController::loginFailed, this, [this](qint64 code, const QString& message) {
        fail(QStringLiteral("login-password"), QStringLiteral("%1 %2").arg(code).arg(message));
    });
}

void AppShell::createStatusItem() {
    tray_ = std::make_unique<TrayIcon>([this] { raiseShownWindow(); });
    StatusItem::Hooks hooks;
    hooks.hasAccount = [this] { return !account_.isNull(); };
    hooks.appIconMode = [this] { return settings_->appIconMode(); };
    hooks.badgeShowMode = [this] { return settings_->badgeShowMode(); };
    hooks.badgeCountMode = [this] { return settings_->badgeCountMode(); };
    hooks.inboxUnread = [this]() -> qint64 {
        auto folders = WANFolderModule::GetInstance();
        if (!folders || account_.isNull()) return 0;
        const QList<WANFolder> inboxes = folders->foldersWithType(account_, 0);
        return inboxes.isEmpty() ? 0 : inboxes.first().unreadCount();
    };
    hooks.allFoldersUnread = [this]() -> qint64 {
        auto folders = WANFolderModule::GetInstance();
        if (!folders || account_.isNull()) return 0;
        qint64 sum = 0;
        for (const WANFolder& folder : folders->mailFolders(account_)) sum += folder.unreadCount();
        return sum;
    };
    hooks.showStatusItem = [this](bool shown) { tray_->setShown(shown); };
    hooks.setStatusBadge = [this](const QString& text) { tray_->setBadge(text); };
    hooks.setLauncherCount = [this](qint64 count) { notifier_->updateLauncherCount(count); };
    statusItem_ = std::make_unique<StatusItem>(std::move(hooks));
    // The settings' changes, and the core's unread counts as they change.
    connect(&NotificationBus::shared(), &NotificationBus::posted, tray_.get(), [this](const QString& name) {
        if (name == QLatin1String("appIconModeChanged")) {
            statusItem_->appIconModeChanged();
        } else if (name == QLatin1String("badgeShowModeChanged")) {
            statusItem_->badgeShowModeChanged();
        } else if (name == QLatin1String("badgeCountModeChanged")) {
            statusItem_->badgeCountModeChanged();
        }
    });
    connect(bridge::NotificationRelay::instance(), &bridge::NotificationRelay::notified, tray_.get(),
            [this](const QString& name, const QVariantMap&) {
                if (name == QLatin1String("FolderUnreadCountChanged")) statusItem_->badgeCountModeChanged();
            });
}

bool AppShell::handleReopen() { return ui_ && ui_->handleReopen(); }

void AppShell::handleDocuments(const QStringList& documents) {
    if (ui_) ui_->handleDocuments(documents);
}

void AppShell::showMain(const WANAccount& account) {
    account_ = account;
    biz_->loginSucceed();
    ui_->start();
    startCompose();
    // The account's recall tasks, once the main window is up. On the turn
    // after this one: a sign-in at start runs before the context is told
    // the core is ready, and until then it knows no account.
    QTimer::singleShot(0, this, [this] {
        if (!sdkContext_) return;
        if (auto revoke = sdkContext_->revokeController()) revoke->getTaskByType();
    });
    statusItem_->start();
    update_->checkUpdate(account.email(), true);
    startCrashUploads();
}

void AppShell::startCompose() {
    compose::ComposeProgram program;
    program.settings = options_.store;
    program.settingCenter = settings_.get();
    program.firstAccount = [this]() -> std::shared_ptr<wan::Account> {
        return account_.isNull() ? nullptr : account_.toCore();
    };
    compose::setComposeProgram(std::move(program));
    // The list's commands and the links of every page open real windows.
    kvm::SessionActionEnvironment actions = kvm::sessionActionEnvironment();
    actions.compose = std::make_shared<compose::ComposeSessionWindows>();
    kvm::setSessionActionEnvironment(std::move(actions));
    kvm::MailLinkHooks links;
    links.compose = [this](const kvm::MailComposeRequest& request) {
        MailLink link{request.to.join(u','), request.cc.join(u','), request.bcc.join(u','), request.subject,
                      request.body};
        composed_.push_back(link);
        openCompose(link);
    };
    kvm::setMailLinkHooks(std::move(links));
    // Unsent mails of the last run come back, five at most.
    compose::restoreComposingMails(account_, 5);
}

void AppShell::openCompose(const MailLink& link) {
    const auto split = [](const QString& list) { return list.split(u',', Qt::SkipEmptyParts); };
    compose::ComposeWindow::open(
        compose::sourceForMailto(split(link.to), split(link.cc), split(link.bcc), link.subject, link.body));
}

void AppShell::startCrashUploads() {
    const std::string folder =
        CrashReporter::defaultFolder(WANSDKEntrance::resources().bundleId.toStdString());
    if (crashUploads_) {
        crashUploads_->submitNewCrashes(folder);
        return;
    }
    const auto collection =
        upload::CollectionSettings::fromJson(readSettingsMember(options_.settingsFile, QStringLiteral("collection")));
    if (!collection) return;
    // The display and the account are read now, once; the queue's thread
    // touches no widget.
    upload::DisplayFacts display;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        display.resolution = std::to_string(area.width()) + "*" + std::to_string(area.height());
    }
    display.language = QLocale::system().uiLanguages().value(0).toStdString();
    upload::SenderConfiguration configuration;
    configuration.appkey = startup_ ? startup_->appKey : std::string();
    configuration.channel = "Default";
    configuration.appVersion = std::string(QUENRAK_SHORT_VERSION);
    if (accounts_) {
        const auto all = accounts_->getAllAccounts();
        if (!all.empty()) configuration.usernick = all.front().email().toStdString();
    }
    auto sender = std::make_shared<upload::EventSender>(
        *collection, [display] { return upload::deviceSnapshot(upload::DeviceSources{}, display); });
    crashUploads_ = std::make_unique<upload::CrashUploadQueue>(
        std::make_shared<upload::CrashReportService>(std::move(sender), configuration));
    crashUploads_->submitNewCrashes(folder);
}

NavigatorWindow* AppShell::navigatorWindow() const { return navigator_.data(); }

void AppShell::raiseShownWindow() {
    QMainWindow* window = shownWindow();
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

QMainWindow* AppShell::shownWindow() const {
    if (navigator_) return navigator_.data();
    return window_.data();
}

void AppShell::createMainWindow() {
    if (QMainWindow* shown = shownWindow()) {
        shown->show();
        return;
    }
    if (NavigatorPages::wantsNavigator(*settings_)) {
        createNavigatorWindow();
        return;
    }
    const WANAccount& account = account_;
    mailsession::MailPageSeams mailSeams;
    mailSeams.sessionList = [this](const mailsession::SessionListHooks& hooks, QWidget* parent) {
        return makeSessionList(account_, settings_.get(), hooks, parent);
    };
    // The reading pane: the selected conversation's mails in cells, each
    // body loading in its own view while the window goes on.
    kvm::installReaderMailSource();
    mailSeams.readingPane = [this](QWidget* parent) -> QWidget* {
        kvm::ReadingPaneEnvironment pane = kvm::KVMMailTableViewController::defaultReadingPaneEnvironment();
        pane.mailShowMode = [settings = settings_.get()] { return settings->mailShowMode(); };
        pane.folderShowsSessions = [](const WANFolder& folder) {
            return !folder.isNull() && mailsession::shouldShowSession(folder);
        };
        pane.mailHasRedFlag = [](const WANMail& mail) { return kvm::mailHasRedFlag(mail); };
        pane.noTitle = kvm::localized("mail.common.notitle");
        auto* made = new kvm::KVMMailTableViewController(parent, kvm::defaultConversationDetailEnvironment(),
                                                         std::move(pane));
        readingPane_ = made;
        return made;
    };
    window_ = new MainWindow(account.email(), *settings_, options_.store, nullptr, std::move(mailSeams));
    window_->setAttribute(Qt::WA_DeleteOnClose);
    // The recovery view borrows the reader's handler and gives it this
    // source back when it closes.
    window_->setRecoveryReaderSource(kvm::sharedReaderMailSource());
    connect(window_, &MainWindow::preferencesRequested, this, &AppShell::showPreferences);
    connect(window_, &MainWindow::formSwitchRequested, this, &AppShell::switchForm);
    connect(window_, &MainWindow::feedbackRequested, this, &AppShell::showFeedback);
    window_->setPageRouter(ui_->createPageRouter());
    window_->setQuickSearchSource(
        [this](QObject* receiver) { return QuickSearchWindow::coreSearch(account_, receiver); });
    if (auto mail = WANMailModule::GetInstance()) mail->addSendStatusListener(window_->sendFeedback());
    connect(window_, &QObject::destroyed, this, [this] {
        if (options_.tourFolder.isEmpty()) emit finished(0);
    });
    startHotkeys();
    window_->show();
    syncMailbox();
    if (!options_.tourFolder.isEmpty()) {
        const QString restart = tourRestartSubject();
        if (restart.isEmpty()) {
            tourStep(QStringLiteral("main-window"), 3);
        } else {
            tourRestarted(restart);
        }
    }
}

void AppShell::createNavigatorWindow() {
    NavigatorWindow::Hooks hooks;
    // Until the compose, event and contact editors exist, their seams log
    // the request (the compose one as a mail link would).
    hooks.composeMail = [this] {
        composed_.push_back(MailLink{});
        openCompose(MailLink{});
    };
    hooks.newEvent = [] { zorvel::Logger::info("shell: the navigator asks for an event editor"); };
    hooks.newContact = [] { zorvel::Logger::info("shell: the navigator asks for a contact editor"); };
    hooks.feedback = [this] { showFeedback(); };
    navigator_ = new NavigatorWindow(account_.email(), *settings_, options_.store, std::move(hooks));
    navigator_->setAttribute(Qt::WA_DeleteOnClose);
    connect(navigator_, &NavigatorWindow::preferencesRequested, this, &AppShell::showPreferences);
    connect(navigator_, &NavigatorWindow::formSwitchRequested, this, &AppShell::switchForm);
    navigator_->setQuickSearchSource(
        [this](QObject* receiver) { return QuickSearchWindow::coreSearch(account_, receiver); });
    if (auto mail = WANMailModule::GetInstance()) mail->addSendStatusListener(navigator_->sendListener());
    connect(navigator_, &QObject::destroyed, this, [this] {
        if (options_.tourFolder.isEmpty()) emit finished(0);
    });
    if (auto folders = WANFolderModule::GetInstance()) {
        if (auto model = folders->mailFolderModel(account_)) navigator_->setFolderModel(model.release());
        // A window made after the sync gets the inbox now.
        auto mail = WANMailModule::GetInstance();
        const WANFolder inbox = folders->getFolderWithType(account_, kInboxType);
        if (mailSynced_ && mail && !inbox.isNull()) {
            if (auto model = mail->mailSQLModelWithFolder(account_, inbox)) navigator_->setInboxModel(model.release());
        }
    }
    startHotkeys();
    navigator_->show();
    if (!mailSynced_) syncMailbox();
    if (!options_.tourFolder.isEmpty()) tourNavigator();
}

void AppShell::switchForm(bool navigator) {
    settings_->setSetting(QString::fromLatin1(navigator ? NavigatorPages::kNavigatorForm : "skeleton"),
                          QString::fromLatin1(NavigatorPages::kFormKey));
    options_.store->sync();
    if (!relaunch({QStringLiteral("--settings"), QFileInfo(options_.settingsFile).absoluteFilePath()})) {
        say(QStringLiteral("the program did not start again; the window form changes at the next start"));
        return;
    }
    emit finished(0);
}

void AppShell::tourNavigator() {
    // What the relaunch after the form switch shows, in this process: the
    // skeleton gives way to the navigator over the same mailbox.
    if (window_) {
        const QVariant form = settings_->settingWithKey(QString::fromLatin1(NavigatorPages::kFormKey));
        settings_->setSetting(QString::fromLatin1(NavigatorPages::kNavigatorForm),
                              QString::fromLatin1(NavigatorPages::kFormKey));
        delete window_.data();
        createMainWindow();
        settings_->setSetting(form, QString::fromLatin1(NavigatorPages::kFormKey));
        return;
    }
    waitFor(
        QStringLiteral("navigator"),
        [this] {
            return navigator_ && mailSynced_ && navigator_->folderList()->model() &&
                   navigator_->folderList()->model()->rowCount() > 0 && navigator_->inboxList()->model() &&
                   navigator_->inboxList()->model()->rowCount() > 0;
        },
        [this] {
            // The first mail open in the reading pane.
            QListView* inbox = navigator_->inboxList();
            inbox->setCurrentIndex(inbox->model()->index(0, 0));
            savePicture(navigator_, QStringLiteral("navigator"), 9);
            emit finished(0);
        });
}

void AppShell::syncMailbox() {
    auto folders = WANFolderModule::GetInstance();
    auto mail = WANMailModule::GetInstance();
    if (!folders || !mail) {
        fail(QStringLiteral("main-window"), QStringLiteral("the mail kit is not set up"));
        return;
    }
    folders->refreshAllFolders(
        account_, this,
        [this, folders, mail] {
            QList<WANFolder> remote;
            for (const WANFolder& folder : folders->mailFolders(account_)) {
                if (!folder.isLocalFolder()) remote.push_back(folder);
            }
            // The crawler starts once the folder list has folders, so that
            // it sees the mails the sync brings and fetches their bodies.
            if (!remote.isEmpty()) mail->crawlMails();
            const WANFolder inbox = folders->getFolderWithType(account_, kInboxType);
            if (navigator_ && !inbox.isNull()) {
                if (auto model = mail->mailSQLModelWithFolder(account_, inbox)) navigator_->setInboxModel(model.release());
            }
            mail->refreshMailForFolders(
                remote, account_, this,
                [this] { mailSynced_ = true; },
                [this](const WANError& error) {
                    say(QStringLiteral("the mail sync failed: ") + error.message());
                    mailSynced_ = true;
                });
        },
        [this](const WANError& error) {
            say(QStringLiteral("the folder sync failed: ") + error.message());
            mailSynced_ = true;
        });
}

void AppShell::tourStep(const QString& name, int number) {
    waitFor(
        name,
        [this] {
            return window_ && mailSynced_ && window_->folderList()->model() &&
                   window_->folderList()->model()->rowCount() > 0 && window_->sessionList() &&
                   window_->sessionList()->rows()->rowCount() > 0;
        },
        [this, name, number] {
            savePicture(window_, name, number);
            tourReader();
        });
}

void AppShell::tourReader() {
    const QString subject = QString::fromLatin1("Quarterly plan");
    kvm::KVMMailSessionViewController* list = window_ ? window_->sessionList() : nullptr;
    int row = -1;
    for (int i = 0; list && i < list->rows()->rowCount(); ++i) {
        const QVariant object = list->objectAtRow(i);
        // The conversation is named by its newest mail ("Re: ...").
        if (object.canConvert<WANSession>() && object.value<WANSession>().subject().endsWith(subject)) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        // A mailbox without the demo conversation: nothing to picture.
        say(QStringLiteral("no conversation \"%1\" in the list: the tour takes no reader picture").arg(subject));
        tourQuickSearch();
        return;
    }
    list->sessionTableView()->setCurrentIndex(list->viewIndex(row));
    waitFor(
        QStringLiteral("reader-conversation"),
        [this, subject] {
            auto* pane = qobject_cast<kvm::KVMMailTableViewController*>(readingPane_.data());
            if (!pane || !pane->isVisible() || !pane->controller().title().endsWith(subject)) return false;
            kvm::ConversationDetailColumn* column = pane->stack()->shownColumn();
            kvm::ConversationDetailTable* table = column->table();
            if (!column->isVisible() || table->numberOfRows() < 3) return false;
            for (uint32_t at = 0; at < table->numberOfRows(); ++at) {
                auto* cell = dynamic_cast<kvm::KVMMailComplexCellView*>(table->cachedCellForRow(at));
                if (!cell || !cell->controller().isInitialed() || cell->controller().isLoading()) return false;
            }
            return true;
        },
        [this] {
            // The bodies have laid out; their inline pictures, read through
            // the core, paint a moment later, and the last heights reach
            // the column.
            QTimer::singleShot(2500, this, [this] {
                savePicture(window_, QStringLiteral("reader-conversation"), 10);
                tourRemoteImages();
            });
        });
}

void AppShell::tourContacts() {
    // The contacts page, a web page of the account's contacts, then the
    // mail page again (stored, as a user's click stores it).
    window_->dockerButton(SkeletonPages::Contacts)->click();
    QTimer::singleShot(4000, this, [this] {
        savePicture(window_, QStringLiteral("contacts"), 12);
        window_->dockerButton(SkeletonPages::Mail)->click();
        tourRecovery();
    });
}

void AppShell::tourRecovery() {
    // The developer menu's recovery view over the safe box.
    window_->recoveryAction()->trigger();
    QTimer::singleShot(1500, this, [this] {
        QWidget* view = window_->recoveryView();
        QWidget* shown = view ? view->window() : nullptr;
        if (!shown) {
            fail(QStringLiteral("recovery"), QStringLiteral("the recovery view did not open"));
            return;
        }
        savePicture(shown, QStringLiteral("recovery"), 13);
        shown->close();
        tourAttachmentTiles();
    });
}

void AppShell::tourRemoteImages() {
    // The mail whose remote images are held back shows them once allowed.
    auto* pane = qobject_cast<kvm::KVMMailTableViewController*>(readingPane_.data());
    kvm::ConversationDetailTable* table = pane ? pane->stack()->shownColumn()->table() : nullptr;
    QPointer<kvm::KVMMailComplexCellView> held;
    for (uint32_t at = 0; table && at < table->numberOfRows(); ++at) {
        auto* cell = dynamic_cast<kvm::KVMMailComplexCellView*>(table->cachedCellForRow(at));
        if (cell && cell->readerView()->controller().remoteNoticeVisible()) held = cell;
    }
    if (!held) {
        say(QStringLiteral("no mail of the conversation holds remote images back"));
        tourQuickSearch();
        return;
    }
    pane->stack()->shownColumn()->ensureWidgetVisible(held, 0, 0);
    held->readerView()->allowButton().click();
    waitFor(
        QStringLiteral("reader-remote-shown"),
        [held] {
            return held && !held->readerView()->controller().remoteNoticeVisible() &&
                   !held->controller().isLoading();
        },
        [this] {
            QTimer::singleShot(3000, this, [this] {
                savePicture(window_, QStringLiteral("reader-remote-shown"), 11);
                tourEml();
            });
        });
}

void AppShell::showPreferences() {
    if (preferences_ && preferences_->isVisible()) {
        preferences_->raise();
        preferences_->activateWindow();
        return;
    }
    delete preferences_.data();
    const QStringList command{QCoreApplication::applicationFilePath(), QStringLiteral("--settings"),
                              QFileInfo(options_.settingsFile).absoluteFilePath()};
    const QString nickname = account_.nickname().isEmpty() ? account_.email().section(u'@', 0, 0) : account_.nickname();
    preferences_ = new PreferencesWindow(*settings_, options_.store,
                                         DesktopIntegration(DesktopIntegration::currentFolders(), command),
                                         account_.email(), nickname);
    preferences_->setAttribute(Qt::WA_DeleteOnClose);
    SignaturePane signatures = makeSignaturePane(account_.email());
    preferences_->addSignaturePane(signatures.widget, std::move(signatures.syncChanges));
    connect(preferences_, &PreferencesWindow::recordingChanged, this, [this](bool recording) {
        if (keyGrabber_) keyGrabber_->setPaused(recording);
    });
    connect(preferences_, &PreferencesWindow::shortcutChanged, this, [this](const QString& keyPath) {
        if (hotkeys_) hotkeys_->keyChanged(keyPath);
    });
    preferences_->show();
}

void AppShell::startHotkeys() {
    if (hotkeys_) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        // Wayland lets no client grab keys for the whole desktop.
        zorvel::Logger::info("hot keys: no global keys on this display server");
        return;
    }
    keyGrabber_ = std::make_shared<XcbHotkeyGrabber>(x11->connection());
    qGuiApp->installNativeEventFilter(keyGrabber_.get());
    hotkeys_ = std::make_unique<GlobalHotkeys>(options_.store, keyGrabber_);
    keyGrabber_->setPressed([this](const QString& id) {
        if (hotkeys_) hotkeys_->pressed(id);
    });
    connect(hotkeys_.get(), &GlobalHotkeys::activeToggled, this, [this] {
        raiseShownWindow();
    });
    connect(hotkeys_.get(), &GlobalHotkeys::debugToggled, this, [this] {
        if (window_) window_->developerMenu()->menuAction()->setVisible(true);
        if (navigator_) navigator_->toggleDebug();
    });
    hotkeys_->registerHotKeys();
}

void AppShell::tourQuickSearch() {
    window_->toggleQuickSearch();
    if (QuickSearchWindow* search = window_->quickSearch()) {
        // A word of one of the demo mailbox's subjects.
        search->searchField()->setText(QStringLiteral("planning"));
    }
    waitFor(
        QStringLiteral("quick-search"),
        [this] { return window_ && window_->quickSearch() && window_->quickSearch()->controller().expanded(); },
        [this] {
            QuickSearchWindow* search = window_->quickSearch();
            search->controller().moveDown();
            savePicture(search, QStringLiteral("quick-search"), 4);
            window_->toggleQuickSearch();
            tourPreferences();
        });
}

void AppShell::tourPreferences() {
    showPreferences();
    const struct {
        PreferencesWindow::Pane pane;
        const char* name;
        int number;
    } steps[] = {{PreferencesWindow::General, "prefs-general", 5},
                 {PreferencesWindow::Account, "prefs-account", 6},
                 {PreferencesWindow::Shortcut, "prefs-shortcut", 7}};
    for (const auto& step : steps) {
        preferences_->selectPane(step.pane);
        savePicture(preferences_, QString::fromLatin1(step.name), step.number);
    }
    if (!preferences_->signaturePane()) {
        preferences_->close();
        tourFeedback();
        return;
    }
    // The signature pane's editor is a web page: it paints a moment later.
    preferences_->selectPane(PreferencesWindow::Signature);
    QTimer::singleShot(3000, this, [this] {
        if (preferences_) {
            savePicture(preferences_, QStringLiteral("prefs-signature"), 22);
            preferences_->close();
        }
        tourFeedback();
    });
}

FeedbackWindow* AppShell::feedbackWindow() const { return feedback_.data(); }

void AppShell::showFeedback() {
    const QPointer<LogFileUploader> uploader = logUploader_.get();
    FeedbackWindow::present(feedback_, [uploader](const QString& content) {
        if (uploader) uploader->uploadLogFilesAndContent(content);
    });
}

void AppShell::startNotifyMonitor(std::function<void()> then) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
    if (!QDBusConnection::sessionBus().isConnected() || program.isEmpty()) {
        say(QStringLiteral("no session bus or no dbus-monitor: the tour records no notification"));
        then();
        return;
    }
    notifyMonitorFile_ = options_.tourFolder + QStringLiteral("/notify-monitor.txt");
    notifyMonitor_ = new QProcess(this);
    notifyMonitor_->setStandardOutputFile(notifyMonitorFile_);
    notifyMonitor_->setStandardErrorFile(QProcess::nullDevice());
    notifyMonitor_->start(program, {QStringLiteral("--session"),
                                    QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',"
                                                   "member='Notify'")});
    // The monitor prints the loss of its own name once it monitors.
    waitFor(QStringLiteral("notify-monitor"),
            [this] { return monitorRecorded(notifyMonitorFile_, "member=NameLost"); }, std::move(then));
}

void AppShell::tourNotify() {
    if (!notifyMonitor_) {
        tourComposeReply();
        return;
    }
    auto* sync = new QTimer(this);
    sync->setInterval(1000);
    connect(sync, &QTimer::timeout, this, [this] {
        auto folders = WANFolderModule::GetInstance();
        auto mail = WANMailModule::GetInstance();
        if (!folders || !mail) return;
        const WANFolder inbox = folders->getFolderWithType(account_, kInboxType);
        if (!inbox.isNull()) mail->refreshMailForFolders({inbox}, account_, this, [] {}, [](const WANError&) {});
    });
    sync->start();
    waitFor(
        QStringLiteral("notify-monitor"),
        [this] { return noticesDelivered_ > 0 && monitorRecorded(notifyMonitorFile_, "member=Notify"); },
        [this, sync] {
            sync->deleteLater();
            notifyMonitor_->terminate();
            notifyMonitor_->waitForFinished(3000);
            delete notifyMonitor_.data();
            tourComposeReply();
        });
}

void AppShell::tourComposeReply() {
    // A reply to the middle mail of the demo conversation, with its quote
    // and its chart.
    const QString subject = QStringLiteral("Quarterly plan");
    auto* pane = qobject_cast<kvm::KVMMailTableViewController*>(readingPane_.data());
    kvm::ConversationDetailTable* table = pane ? pane->stack()->shownColumn()->table() : nullptr;
    const bool shown = table && table->numberOfRows() >= 3 && pane->controller().title().endsWith(subject);
    kvm::KVMMailSessionViewController* list = window_ ? window_->sessionList() : nullptr;
    if (!shown && !composeReselected_ && list) {
        // The steps before showed another conversation: the demo's is
        // chosen again first.
        composeReselected_ = true;
        for (int i = 0; i < list->rows()->rowCount(); ++i) {
            const QVariant object = list->objectAtRow(i);
            if (object.canConvert<WANSession>() && object.value<WANSession>().subject().endsWith(subject)) {
                list->sessionTableView()->setCurrentIndex(list->viewIndex(i));
                waitFor(
                    QStringLiteral("compose-reply"),
                    [this, subject] {
                        auto* p = qobject_cast<kvm::KVMMailTableViewController*>(readingPane_.data());
                        if (!p || !p->controller().title().endsWith(subject)) return false;
                        return p->stack()->shownColumn()->table()->numberOfRows() >= 3;
                    },
                    [this] { tourComposeReply(); });
                return;
            }
        }
    }
    if (!shown) {
        say(QStringLiteral("the reading pane shows no \"Quarterly plan\": the tour writes no reply"));
        tourNavigator();
        return;
    }
    const WANMail middle = table->mailAtRow(table->numberOfRows() / 2);
    QPointer<compose::ComposeWindow> window = compose::ComposeWindow::open(compose::ComposeSource::forReply(middle, false, false));
    window->resize(900, 760);
    waitFor(
        QStringLiteral("compose-reply"),
        // The editor's page takes seconds to start on a loaded machine.
        [window] {
            return window && !window->header()->subject().isEmpty() && window->editor()->jsEditor().isEditorLoaded();
        },
        [this, window] {
            // The page takes in the quote; its pictures paint a moment later.
            QTimer::singleShot(4000, this, [this, window] {
                if (!window) {
                    fail(QStringLiteral("compose-reply"), QStringLiteral("the compose window closed"));
                    return;
                }
                savePicture(window, QStringLiteral("compose-reply"), 17);
                tourComposeAttachments(window);
            });
        });
}

void AppShell::tourComposeAttachments(QPointer<compose::ComposeWindow> window) {
    // A file as a drop on the editor hands it over.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("plan-notes.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write("Notes on the quarterly plan: three launches, one hire.\n");
        file.close();
    }
    window->controller().didAddFileFromWebView(zorvel::WANFileAsset::withFilePathURL(QUrl::fromLocalFile(path)), false);
    waitFor(
        QStringLiteral("compose-attachments"), [window] { return window && !window->attachmentTexts().isEmpty(); },
        [this, window] {
            QTimer::singleShot(800, this, [this, window] {
                if (!window) return tourNavigator();
                savePicture(window, QStringLiteral("compose-attachments"), 18);
                tourComposeBigRefused(window);
            });
        });
}

void AppShell::tourComposeBigRefused(QPointer<compose::ComposeWindow> window) {
    // The same file dropped on the big-attachment area: without the cloud
    // drive the list refuses it, and the window says so in a sheet.
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("plan-notes.txt"));
    window->controller().didAddFileFromWebView(zorvel::WANFileAsset::withFilePathURL(QUrl::fromLocalFile(path)), true);
    waitFor(
        QStringLiteral("compose-big-refused"),
        [window] { return window && window->prompts().currentSheet() && window->prompts().currentSheet()->isVisible(); },
        [this, window] {
            QTimer::singleShot(800, this, [this, window] {
                if (!window) return tourNavigator();
                // The sheet is a window of its own: pictured over the
                // compose window where a sheet hangs, below the title.
                QDialog* sheet = window->prompts().currentSheet();
                QPixmap picture = window->grab();
                if (sheet) {
                    const QPixmap over = sheet->grab();
                    QPainter painter(&picture);
                    painter.drawPixmap((picture.width() - over.width()) / 2, 0, over);
                }
                QDir().mkpath(options_.tourFolder);
                const QString path = QDir(options_.tourFolder).filePath(QStringLiteral("20-compose-big-refused.png"));
                if (!picture.save(path)) return fail(QStringLiteral("compose-big-refused"), QStringLiteral("not saved"));
                if (sheet) sheet->accept();
                tourSentStatus(window);
            });
        });
}

void AppShell::tourSentStatus(QPointer<compose::ComposeWindow> window) {
    // Sent to bob as well; the window fades out once the mail is handed over.
    if (auto presenter = window->controller().presenter()) {
        presenter->AddAttendeeTokensAsRecipients(
            {zorvel_gen::AttendeeToken::GenerateAttendeeToken("bob@quenrak.test", "Bob")}, 0);
    }
    const QString subject = window->header()->subject();
    window->controller().sendButtonClick();
    waitFor(
        QStringLiteral("sent-status"), [window] { return window.isNull(); },
        [this, subject] {
            // The Sent folder lists the mail once the service has it.
            QListView* folders = window_ ? window_->folderList() : nullptr;
            for (int row = 0; folders && folders->model() && row < folders->model()->rowCount(); ++row) {
                const QModelIndex index = folders->model()->index(row, 0);
                for (int role : {int(Qt::UserRole), int(Qt::UserRole) + 1}) {
                    const QVariant value = index.data(role);
                    if (value.canConvert<WANFolder>() && value.value<WANFolder>().type() == 4) {
                        folders->setCurrentIndex(index);
                        row = folders->model()->rowCount();
                        break;
                    }
                }
            }
            if (auto mail = WANMailModule::GetInstance()) {
                if (auto folderModule = WANFolderModule::GetInstance()) {
                    const WANFolder sent = folderModule->getFolderWithType(account_, 4);
                    if (!sent.isNull()) mail->refreshMailForFolders({sent}, account_, this, [] {}, [](const WANError&) {});
                }
            }
            QTimer::singleShot(5000, this, [this, subject] {
                if (window_) savePicture(window_, QStringLiteral("sent-status"), 19);
                tourSentDelivered(subject);
            });
        });
}

void AppShell::waitForPeerInbox(const QString& step, std::function<bool(const QJsonArray&)> ready,
                                std::function<void()> then) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto ask = std::make_shared<std::function<void()>>();
    *ask = [this, step, ready = std::move(ready), then = std::move(then), clock, ask] {
        askPeerInbox(account_.email(), tourPeerToken(), this, [this, step, ready, then, clock, ask](const PeerInboxAnswer& answer) {
            if (answer.mails && ready(*answer.mails)) {
                *ask = nullptr;
                then();
                return;
            }
            if (clock->elapsed() > kStepTimeoutMs) {
                *ask = nullptr;
                fail(step, QStringLiteral("the service's answer for bob's inbox did not come: ") +
                               (answer.mails ? QStringLiteral("%1 mails").arg(answer.mails->size()) : answer.error));
                return;
            }
            QTimer::singleShot(500, this, [ask] {
                if (*ask) (*ask)();
            });
        });
    };
    (*ask)();
}

void AppShell::tourSentDelivered(const QString& subject) {
    // On the service the mail lies in bob's inbox with its file.
    if (tourPeerToken().isEmpty()) {
        say(QStringLiteral("no token for bob's mailbox: the tour does not ask the service for it"));
        tourSentRecall(subject);
        return;
    }
    waitForPeerInbox(
        QStringLiteral("sent-status"),
        [subject](const QJsonArray& mails) {
            return countPeerMails(mails, subject, QStringLiteral("plan-notes.txt")) > 0;
        },
        [this, subject] {
            say(QStringLiteral("bob's inbox on the service holds \"%1\" with plan-notes.txt").arg(subject));
            tourSentRecall(subject);
        });
}

void AppShell::tourSentRecall(const QString& subject) {
    // The sent mail recalled from the Sent folder's reader, as a user does:
    // chosen in the list, then the recall button of its cell.
    auto rowOf = [this, subject]() {
        kvm::KVMMailSessionViewController* list = window_ ? window_->sessionList() : nullptr;
        for (int i = 0; list && i < list->rows()->rowCount(); ++i) {
            const QVariant object = list->objectAtRow(i);
            if (object.metaType() == QMetaType::fromType<WANSession>() && object.value<WANSession>().subject() == subject)
                return i;
            if (object.metaType() == QMetaType::fromType<WANMail>() && object.value<WANMail>().subject() == subject)
                return i;
        }
        return -1;
    };
    // The cell of the sent mail once loaded, with its recall button.
    auto sentCell = [this, subject]() -> kvm::KVMMailComplexCellView* {
        auto* pane = qobject_cast<kvm::KVMMailTableViewController*>(readingPane_.data());
        if (!pane || !pane->isVisible()) return nullptr;
        kvm::ConversationDetailTable* table = pane->stack()->shownColumn()->table();
        for (uint32_t at = table->numberOfRows(); at-- > 0;) {
            auto* cell = dynamic_cast<kvm::KVMMailComplexCellView*>(table->cachedCellForRow(at));
            if (!cell || !cell->controller().isInitialed() || cell->controller().isLoading()) continue;
            if (cell->controller().viewModel()->mail().subject() == subject && cell->revokeButton()->isVisible())
                return cell;
        }
        return nullptr;
    };
    waitFor(
        QStringLiteral("sent-recalled"), [rowOf] { return rowOf() >= 0; },
        [this, rowOf, sentCell, subject] {
            kvm::KVMMailSessionViewController* list = window_->sessionList();
            list->sessionTableView()->setCurrentIndex(list->viewIndex(rowOf()));
            waitFor(
                QStringLiteral("sent-recalled"), [sentCell] { return sentCell() != nullptr; },
                [this, sentCell, subject] {
                    QPointer<kvm::KVMMailComplexCellView> cell = sentCell();
                    auto* pane = qobject_cast<kvm::KVMMailTableViewController*>(readingPane_.data());
                    if (pane) pane->stack()->shownColumn()->ensureWidgetVisible(cell, 0, 0);
                    cell->revokeButton()->click();
                    waitFor(
                        QStringLiteral("sent-recalled"),
                        [cell] { return cell && cell->revokeButton()->text() == QStringLiteral("撤回成功"); },
                        [this, subject] { tourSentRecalledGone(subject); });
                });
        });
}

void AppShell::tourSentRecalledGone(const QString& subject) {
    auto picture = [this] {
        QTimer::singleShot(1000, this, [this] {
            // The mail's header, where the recall's result shows, in view.
            if (auto* pane = qobject_cast<kvm::KVMMailTableViewController*>(readingPane_.data()))
                pane->stack()->shownColumn()->verticalScrollBar()->setValue(0);
            if (window_) savePicture(window_, QStringLiteral("sent-recalled"), 23);
            tourComposeRestored();
        });
    };
    if (tourPeerToken().isEmpty()) {
        picture();
        return;
    }
    // The service took the mail out of bob's inbox.
    waitForPeerInbox(
        QStringLiteral("sent-recalled"),
        [subject](const QJsonArray& mails) { return countPeerMails(mails, subject) == 0; },
        [this, subject, picture] {
            say(QStringLiteral("bob's inbox on the service no longer holds \"%1\"").arg(subject));
            picture();
        });
}

namespace {
// The note a tour leaves in its folder before it kills its own process: the
// subject of the unsent mail the next start must bring back.
const char* const kRestartNote = "restart-pending.txt";
const char* const kRestoredSubject = "Notes for Monday";
const char* const kRestoredText = "Agenda: the launch dates, then the hire.";
}  // namespace

QString AppShell::tourRestartSubject() const {
    QFile note(QDir(options_.tourFolder).filePath(QString::fromLatin1(kRestartNote)));
    if (!note.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(note.readAll()).trimmed();
}

void AppShell::tourComposeRestored() {
    // A new mail typed and kept by the local autosave, then the process
    // killed outright: no window closes and nothing runs on the way out. The
    // run starts the program again on the same tour folder, and the note
    // left there has that start look for the mail's window.
    const QString subject = QString::fromLatin1(kRestoredSubject);
    QPointer<compose::ComposeWindow> window = compose::ComposeWindow::open(compose::ComposeSource::defaultSource());
    window->resize(900, 600);
    window->header()->setSubject(subject);
    window->controller().subjectTextDidChange(subject);
    // Typed once the editor's page has loaded (seconds on a loaded machine):
    // text handed to a page still starting is lost.
    waitFor(
        QStringLiteral("compose-restored"),
        [window] { return !window || window->editor()->jsEditor().isEditorLoaded(); },
        [this, window, subject] {
            if (!window) return fail(QStringLiteral("compose-restored"), QStringLiteral("the compose window closed"));
            window->editor()->jsEditor().insertText(QStringLiteral("<p>%1</p>").arg(QString::fromLatin1(kRestoredText)));
            // The composing folder holds the mail once the autosave ran.
            auto saved = std::make_shared<bool>(false);
            auto* ask = new QTimer(this);
            ask->setInterval(500);
            connect(ask, &QTimer::timeout, this, [this, saved, subject] {
                auto mail = WANMailModule::GetInstance();
                if (!mail || *saved) return;
                mail->queryComposingMails(account_, true, this, [saved, subject](const QList<WANMail>& mails) {
                    for (const WANMail& m : mails)
                        if (m.subject() == subject) *saved = true;
                });
            });
            ask->start();
            waitFor(
                QStringLiteral("compose-restored"), [saved] { return *saved; },
                [this, ask, subject] {
                    ask->deleteLater();
                    ask->stop();
                    // The save after the text's change report, at most a second
                    // after the last, has run too.
                    QTimer::singleShot(2500, this, [this, subject] {
                        QDir().mkpath(options_.tourFolder);
                        QFile note(QDir(options_.tourFolder).filePath(QString::fromLatin1(kRestartNote)));
                        if (!note.open(QIODevice::WriteOnly | QIODevice::Truncate) || note.write(subject.toUtf8()) < 0 ||
                            !note.flush()) {
                            return fail(QStringLiteral("compose-restored"), QStringLiteral("the restart note was not written"));
                        }
                        note.close();
                        say(QStringLiteral("the unsent mail is saved: the process kills itself (SIGKILL)"));
                        std::fflush(stderr);
                        ::kill(::getpid(), SIGKILL);
                    });
                });
        });
}

void AppShell::tourRestarted(const QString& subject) {
    // The start after the kill: signed in still, it reopened the unsent
    // mail with its text.
    QFile::remove(QDir(options_.tourFolder).filePath(QString::fromLatin1(kRestartNote)));
    auto restored = [subject]() -> compose::ComposeWindow* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* w = qobject_cast<compose::ComposeWindow*>(widget);
            if (w && w->isVisible() && w->windowTitle() == subject) return w;
        }
        return nullptr;
    };
    auto text = std::make_shared<QString>();
    auto* read = new QTimer(this);
    read->setInterval(500);
    connect(read, &QTimer::timeout, this, [restored, text] {
        compose::ComposeWindow* w = restored();
        if (!w || !w->editor()->page()) return;
        w->editor()->page()->toPlainText([text](const QString& plain) { *text = plain; });
    });
    read->start();
    // What came back instead, said before the step's time runs out.
    QTimer::singleShot(kStepTimeoutMs - 2000, read, [restored, text] {
        QStringList titles;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<compose::ComposeWindow*>(widget)) titles.push_back(w->windowTitle());
        say(QStringLiteral("reopened compose windows: [%1]; the text of \"%2\": \"%3\"")
                .arg(titles.join(QStringLiteral(", ")), restored() ? restored()->windowTitle() : QString(), *text));
    });
    waitFor(
        QStringLiteral("compose-restored"),
        [restored, text] { return restored() && text->contains(QString::fromLatin1(kRestoredText)); },
        [this, read, restored] {
            read->deleteLater();
            read->stop();
            QPointer<compose::ComposeWindow> shown = restored();
            shown->resize(900, 600);
            QTimer::singleShot(2000, this, [this, shown] {
                if (!shown) return fail(QStringLiteral("compose-restored"), QStringLiteral("the window closed"));
                savePicture(shown, QStringLiteral("compose-restored"), 21);
                // Gone without a close: the mail stays unsent.
                delete shown.data();
                tourNavigator();
            });
        });
}

void AppShell::tourFeedback() {
    startNotifyMonitor([this] { sendTourFeedback(); });
}

void AppShell::sendTourFeedback() {
    showFeedback();
    feedback_->contentView()->setPlainText(QStringLiteral("  The tour's feedback.\nThe inbox shows every mail.  "));
    feedback_->textField()->setText(QStringLiteral(" 123 "));
    savePicture(feedback_, QStringLiteral("feedback"), 8);
    auto sent = std::make_shared<std::optional<bool>>();
    connect(logUploader_.get(), &LogFileUploader::uploadFinished, this,
            [sent](const QString&, bool ok) { *sent = ok; });
    feedback_->commitButton()->click();
    waitFor(QStringLiteral("feedback"), [sent] { return sent->has_value(); },
            [this, sent] {
                if (**sent) {
                    tourNotify();
                } else {
                    fail(QStringLiteral("feedback"), QStringLiteral("the feedback mail was not sent"));
                }
            });
}

void AppShell::waitFor(const QString& step, std::function<bool()> ready, std::function<void()> then) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto* poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [this, poll, clock, step, ready = std::move(ready), then = std::move(then)] {
        if (!ready()) {
            if (clock->elapsed() > kStepTimeoutMs) {
                poll->deleteLater();
                fail(step, QStringLiteral("what the step shows did not appear"));
            }
            return;
        }
        poll->deleteLater();
        poll->stop();
        then();
    });
    poll->start();
}

void AppShell::savePicture(QWidget* widget, const QString& name, int number) {
    QDir().mkpath(options_.tourFolder);
    const QString path =
        QDir(options_.tourFolder).filePath(QStringLiteral("%1-%2.png").arg(number, 2, 10, QChar(u'0')).arg(name));
    if (!widget || !widget->grab().save(path)) fail(name, QStringLiteral("the picture was not saved to ") + path);
}

void AppShell::fail(const QString& step, const QString& reason) {
    say(QStringLiteral("step %1 failed: %2").arg(step, reason));
    emit finished(1);
}

void AppShell::shutdown() {
    delete window_.data();
    delete navigator_.data();
    delete login_.data();
    delete preferences_.data();
    delete feedback_.data();
    delete splash_.data();
    hotkeys_.reset();
    crashUploads_.reset();
    logUploader_.reset();
    if (keyGrabber_ && qGuiApp) qGuiApp->removeNativeEventFilter(keyGrabber_.get());
    keyGrabber_.reset();
    ui_.reset();
    statusItem_.reset();
    tray_.reset();
    notices_.reset();
    notifier_.reset();
    dayNotifier_.reset();
    if (sdkContext_) kvm::setSDKContext(nullptr);
    sdkContext_.reset();
    biz_.reset();
    accounts_.reset();
    entrance_.reset();
    if (loaded_) {
        loaded_ = false;
        WANOpenSDK::GetSDK()->Unload();
        bridge::Stop();
    }
    core_.reset();
    if (logger_) logger_->flush();
}

void AppShell::tourEml() {
    // The demo's mail to itself carries "minutes.eml" (attachment 1): it
    // opens as the attachment list opens an EML, in a window of its own.
    kvm::MailEmlSource source;
    source.mailId = QStringLiteral("demo-eml-1");
    source.attachmentId = QStringLiteral("1");
    source.attachmentName = QStringLiteral("minutes.eml");
    QPointer<kvm::DetachedReaderWindow> eml = kvm::DetachedReaderWindow::openEml(source);
    waitFor(
        QStringLiteral("reader-eml"),
        [eml] {
            if (!eml || !eml->import()) return false;
            if (eml->import()->failed()) return true;
            if (!eml->import()->mail()) return false;
            kvm::ConversationDetailTable* table = eml->pane()->stack()->shownColumn()->table();
            if (table->numberOfRows() < 1) return false;
            auto* cell = dynamic_cast<kvm::KVMMailComplexCellView*>(table->cachedCellForRow(0));
            return cell && cell->controller().isInitialed() && !cell->controller().isLoading();
        },
        [this, eml] {
            if (!eml || eml->import()->failed()) {
                fail(QStringLiteral("reader-eml"), QStringLiteral("the attached mail was not imported"));
                return;
            }
            QTimer::singleShot(1500, this, [this, eml] {
                if (!eml) {
                    fail(QStringLiteral("reader-eml"), QStringLiteral("the EML window closed"));
                    return;
                }
                savePicture(eml, QStringLiteral("reader-eml"), 14);
                eml->close();
                tourContacts();
            });
        });
}

// The mail the demo user sent to itself, with two attachments: its cell
// shows them as tiles under the body.
namespace {
const char* const kSelfMailSubject = "Note to self: the launch checklist";
}

void AppShell::tourAttachmentTiles() {
    const QString subject = QString::fromLatin1(kSelfMailSubject);
    kvm::KVMMailSessionViewController* list = window_ ? window_->sessionList() : nullptr;
    int row = -1;
    for (int i = 0; list && i < list->rows()->rowCount(); ++i) {
        const QVariant object = list->objectAtRow(i);
        if (object.canConvert<WANSession>() && object.value<WANSession>().subject() == subject) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        say(QStringLiteral("no mail \"%1\" in the list: the tour takes no tile or recall picture").arg(subject));
        tourQuickSearch();
        return;
    }
    list->sessionTableView()->setCurrentIndex(list->viewIndex(row));
    auto selfCell = [this, subject]() -> kvm::KVMMailComplexCellView* {
        auto* pane = qobject_cast<kvm::KVMMailTableViewController*>(readingPane_.data());
        if (!pane || !pane->isVisible() || !pane->controller().title().endsWith(subject)) return nullptr;
        kvm::ConversationDetailColumn* column = pane->stack()->shownColumn();
        kvm::ConversationDetailTable* table = column->table();
        if (!column->isVisible() || table->numberOfRows() < 1) return nullptr;
        auto* cell = dynamic_cast<kvm::KVMMailComplexCellView*>(table->cachedCellForRow(0));
        if (!cell || !cell->controller().isInitialed() || cell->controller().isLoading()) return nullptr;
        return cell;
    };
    waitFor(
        QStringLiteral("attachment-tiles"),
        [selfCell] {
            kvm::KVMMailComplexCellView* cell = selfCell();
            return cell && cell->attachmentView()->isVisible() && cell->attachmentView()->controller().count() >= 2;
        },
        [this, selfCell] {
            QPointer<kvm::KVMMailComplexCellView> cell = selfCell();
            QTimer::singleShot(1500, this, [this, cell] {
                savePicture(window_, QStringLiteral("attachment-tiles"), 15);
                tourRecall(cell);
            });
        });
}

void AppShell::tourRecall(QPointer<kvm::KVMMailComplexCellView> cell) {
    // The same mail recalled: the button runs through the recall's states
    // to its success, and the mail leaves the inbox.
    if (!cell || !cell->revokeButton()->isVisible()) {
        fail(QStringLiteral("reader-recall"), QStringLiteral("the mail to itself shows no recall button"));
        return;
    }
    const QString itemId = cell->controller().viewModel()->mail().itemID();
    cell->revokeButton()->click();
    waitFor(
        QStringLiteral("reader-recall"),
        [cell] { return cell && cell->revokeButton()->text() == QStringLiteral("撤回成功"); },
        [this, itemId] {
            QTimer::singleShot(1000, this, [this, itemId] {
                savePicture(window_, QStringLiteral("reader-recall"), 16);
                tourRecalledGone(itemId);
            });
        });
}

void AppShell::tourRecalledGone(const QString& itemId) {
    // The inbox synced again no longer holds the recalled mail.
    auto folders = WANFolderModule::GetInstance();
    auto mail = WANMailModule::GetInstance();
    const WANFolder inbox = folders ? folders->getFolderWithType(account_, kInboxType) : WANFolder();
    if (!mail || inbox.isNull()) {
        fail(QStringLiteral("reader-recall"), QStringLiteral("no inbox to sync"));
        return;
    }
    auto synced = std::make_shared<bool>(false);
    mail->refreshMailForFolders(
        {inbox}, account_, this, [synced] { *synced = true; }, [synced](const WANError&) { *synced = true; });
    waitFor(
        QStringLiteral("reader-recall-gone"),
        [this, synced] {
            if (!*synced) return false;
            kvm::KVMMailSessionViewController* list = window_ ? window_->sessionList() : nullptr;
            for (int i = 0; list && i < list->rows()->rowCount(); ++i) {
                const QVariant object = list->objectAtRow(i);
                if (object.canConvert<WANSession>() &&
                    object.value<WANSession>().subject() == QString::fromLatin1(kSelfMailSubject)) {
                    return false;
                }
            }
            return true;
        },
        [this, itemId] {
            say(QStringLiteral("the recalled mail %1 left the inbox").arg(itemId));
            tourQuickSearch();
        });
}

}  // namespace biz
