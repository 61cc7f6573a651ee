#include "Biz/Preferences/desktop_integration.h"
#include "Biz/Preferences/interface_language.h"
#include "Biz/CrashReporter/Upload/signed_in_crash_uploads.h"
#include "Biz/CrashReporter/Upload/device_info.h"
#include "Biz/CrashReporter/crash_reporter.h"
#include "Biz/App/app_shell.h"

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Biz/App/calendar_wiring.h"
#include "Biz/App/first_rows_paint.h"
#include "Biz/Feedback/feedback_instruction.h"
#include "UI/Calendar/Page/calendar_page.h"
#include "UI/Calendar/Page/calendar_reminders.h"
#include "UI/Calendar/Shared/calendar_sql_model_cache.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_notification.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/contact/wan_contact_module.h"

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
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QListView>
#include <QApplication>
#include <QWebEnginePage>
#include <QScrollBar>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "Biz/App/kits.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "UI/Calendar/Editor/event_editor_services.h"
#include "UI/Calendar/Editor/event_editor_window.h"
#include "UI/Calendar/Invitation/kvm_calendar_mail_detail_cell_view.h"
#include "UI/Calendar/Invitation/kvm_calendar_session_view.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Calendar/Invitation/calendar_biz_row_painter.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"
#include "Biz/App/real_core.h"
#include "Biz/App/main_window.h"
#include "Biz/App/notice_reading_window.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_row_drag.h"
#include "bridge/foundation/acd_item_model.h"
#include "Biz/App/toast_dispatcher.h"
#include "UI/Components/Common/contact_card_seam.h"
#include "UI/Contacts/choose_contact.h"
#include "UI/Contacts/contact_card.h"
#include "UI/Mail/Compose/attendee_completion.h"
#include "UI/Contacts/contact_editor.h"
#include "UI/Contacts/contacts_page.h"
#include "Biz/App/preferences_signature_pane.h"
#include "Biz/App/preferences_window.h"
#include "Biz/App/send_feedback.h"
#include "Biz/Navigator/Window/navigator_mail_panes.h"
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
#include "Biz/App/web_container_windows.h"
#include "UI/Components/Zorvel/H5/wan_container_web_view_controller.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_config.h"
#include "driver/zorvel_gen/security_util.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/notification_folder_chooser.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_menu_submenus.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reading_windows.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Biz/Desktop/sound_manager.h"
#include "Biz/Desktop/status_item.h"
#include "Biz/App/tray_icon.h"
#include "Biz/App/window_activation.h"
#include "bridge/sdk/notification_relay.h"
#include "Biz/Desktop/xcb_hotkey_grabber.h"
#include "Biz/Feedback/feedback_window.h"
#include "Biz/Logger/log_file_uploader.h"
#include "Biz/Logger/wan_logger_imp.h"
#include "Biz/Patch/logic_patch_manager.h"
#include "Biz/System/system_util.h"
#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "Infrastructure/Shell/tmp_content.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Biz/Windows/quick_search_window.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/assistant/wan_face_feedback.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/retrieval/wan_login_router.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/assistant/wan_face_feedback.h"
#include "bridge/mail_common/wan_signatures.h"
#include "bridge/records/wan_folder.h"
#include "bridge/sdk/wan_open_sdk.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "bridge/start.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "src/mail/module/safebox_key.h"
#include "bridge/web_container/wan_web_startup.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/skeleton/sdk/startup_settings.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Common/wan_avatar_downloader.h"
#include "UI/Components/Common/wan_image_manager.h"
#include "UI/Login/kvm_login_window_controller.h"
#include "presenters/login/login_presenter.h"
#include "bridge/presenters/wan_login_ui.h"
#include "presenters/zorvel_gen/login_ui.h"
#include "retrieval/login/builtin_server_config.h"
#include "UI/Components/Zorvel/H5/kvm_signature_inline_images.h"
#include "UI/Components/Zorvel/H5/kv_web_contact_view_controller.h"


namespace biz {

namespace {

// The folder that holds the account's profile item, by its local type.
constexpr qint32 kProfileFolderType = 103;

QJsonObject readSettingsMember(const QString& path, const QString& member) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(member).toObject();
}

void say(const QString& text) { std::fprintf(stderr, "quenrak: %s\n", text.toLocal8Bit().constData()); }

// A mail to one person of the contact screens, addressed with their name.
void composeToPerson(const QString& email, const QString& name) {
    compose::ComposeSource source = compose::sourceForMailto({email}, {}, {}, QString(), QString());
    if (!name.isEmpty()) {
        for (compose::ComposeRecipient& recipient : source.to) recipient.name = recipient.displayName.emplace(name);
    }
    compose::ComposeWindow::open(std::move(source));
}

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
    // Launch at login and the default mail client are the desktop's entries
    // for this program as it was started; the first start's reset turns
    // launch at login on.
    settings_->setDesktop(std::make_shared<DesktopIntegration>(
        DesktopIntegration::currentFolders(),
        QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--settings"),
                    options_.settingsFile}));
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

    // The address cards the mail screens open, from the first window on,
    // writing mails in the compose window.
    kvm::ContactCardWidget::setCompose(composeToPerson);
    kvm::setContactCardMaker([](const QString& name, const QString& email) -> QWidget* {
        return kvm::ContactCardWidget::addressCard(name, email);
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
    // A new event opens in a window of its own, kept by the detached-window
    // manager. Until the contact editor exists its route only says what it
    // was asked.
    hooks.newCalendarEvent = [this]() -> QObject* {
        kvm::EventEditorWindow* window = eventEditorWindows().openNew(std::nullopt);
        return window ? window->windowController() : nullptr;
    };
    // An event found by the quick search previews in its editor, sized
    // freely: the organiser's in organizer mode, an invitation with its
    // answers.
    QuickSearchWindow::setResultPreview(QuickSearchRow::Event, [this](const QVariant& object, QWidget* parent) -> QWidget* {
        const WANCalendarEvent event = object.value<WANCalendarEvent>();
        if (event.isNull()) return nullptr;
        return eventEditorWindows().makeEventView(event, WANCalendarInstance(), parent);
    });
    hooks.editContact = [](const QString&) { kvm::ContactEditor::open(WANContact()); };
    // A mail file handed to the program opens imported in a reading window
    // of its own, as an attached one does.
    hooks.openFile = [this](const QString& path) {
        openedFiles_.push_back(path);
        kvm::MailEmlSource source;
        source.filePath = path;
        kvm::DetachedReaderWindow::openEml(source);
    };
    // The refresher asks nothing of a service the network cannot reach.
    hooks.online = [this] { return !core_ || core_->networkReachable(); };
    hooks.showLoginWindow = [this] { showLogin(); };
    hooks.logout = [this](bool forceClean, std::function<void(bool ok)> done) {
        if (!accounts_ || account_.isNull()) {
            done(forceClean);
            return;
        }
        accounts_->logout(
            account_, forceClean, this, [done] { done(true); },
            [done](const WANError& error) {
                zorvel::Logger::info("shell: the service refused the logout: " + error.message().toStdString());
                done(false);
            });
    };
    hooks.clearData = [this] { endSession(); };
    hooks.relaunch = [this] { relaunchAfterSignOut(); };
    hooks.alert = [this](const QString& text) {
        QMessageBox::warning(shownWindow(), kvm::localized(QStringLiteral("alert.logout.title")), text);
    };
    // A session the service ended says so over the login window it left,
    // in the process that starts next.
    hooks.sessionEnded = [this] {
        if (relaunching_) {
            relaunchSaysSessionEnded_ = true;
            return;
        }
        showSessionEnded();
    };
    hooks.refreshFolders = [this](std::function<void()> succeeded) {
        auto folders = WANFolderModule::GetInstance();
        if (!folders) return;
        folders->refreshAllFolders(
            account_, this, [succeeded] { if (succeeded) succeeded(); }, [](const WANError&) {});
    };
    hooks.setupMailRoot = [this](std::function<void(qint64)> done) {
        auto platform = WANPlatform::GetPlatform();
        if (!platform || account_.isNull()) return;
        WANMailRoot root = platform->GetRootByEmail(account_.email());
        if (root.isNull()) return;
        root.Setup(this, [done](qint64 code, const QString&, const QString&) { done(code); });
    };
    hooks.refreshPushSetting = [this] {
        if (auto mail = WANMailModule::GetInstance(); mail && !account_.isNull()) {
            mail->refreshPushSetting(account_, this, [] {});
        }
    };
    // The sidebar's Tags section and the rows' tag squares read the tags
    // synced here.
    hooks.refreshTags = [this] {
        if (auto mail = WANMailModule::GetInstance(); mail && !account_.isNull()) {
            mail->refreshTags(account_, this, [] {}, [](const WANError&) {});
        }
    };
    hooks.syncSignatures = [this] {
        auto platform = WANPlatform::GetPlatform();
        if (!platform || account_.isNull()) return;
        WANMailRoot root = platform->GetRootByEmail(account_.email());
        if (auto signatures = root.isNull() ? nullptr : root.allSignatures()) {
            signatures->Sync(this, [](qint64, const QString&, const QString&) {});
        }
    };
    hooks.editingPreferences = [this] { return preferences_ && preferences_->isVisible(); };
    // New mail as desktop notifications, for the signed-in account.
    notifier_ = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus());
    NewMailNotices::Hooks notices;
    notices.account = [this] { return account_; };
    // The folder's and the mail's own rules decide what notifies.
    notices.notificationMode = [this] { return settings_->desktopNotificationMode(); };
    notices.folderShouldNotify = [](const WANFolder& folder, qint64 mode) {
        return mailsession::shouldShowNotification(folder, mode);
    };
    notices.mailShouldNotify = [](const WANMail& mail) { return kvm::mailShouldShowNotification(mail); };
    // A notification's own action shows its mail in a reading window.
    notices.openReader = [](const QString& key, const WANMail& mail) {
        // The main window goes to its mail page behind the mail's window.
        NotificationBus::shared().post(QStringLiteral("kMailNotificationPushMailSelected"));
        openNoticeReadingWindow(key, mail);
    };
    KVMSoundManager::sharedInstance().setOutput(std::make_shared<QtSoundOutput>([] { QApplication::beep(); }));
    notices.playSound = [this] {
        if (settings_ && settings_->playIncomingSound())
            KVMSoundManager::sharedInstance().playSoundEffect(KVMSoundManager::kNewMailArrived);
    };
    notices_ = std::make_unique<NewMailNotices>(notifier_.get(), std::move(notices));
    notices_->installInto(hooks);
    hooks.notificationMode = [this] { return settings_->desktopNotificationMode(); };
    createStatusItem();
    ui_ = std::make_unique<UILayer>(std::move(hooks));
    NewMailNotices::relayPushedNotices(ui_.get(), [this](const QByteArray& json) { ui_->handlePushMailReceived(json); });
    update_ = std::make_unique<UpdateCheck>(systemModuleVersionCheck(this), [this](const QString& version) {
        // The update notice's form is ours to choose (packages update the
        // program): one line in the shown window's status bar.
        if (QMainWindow* window = shownWindow())
            window->statusBar()->showMessage(kvm::localized(QStringLiteral("shell.update.available")).arg(version));
    });
    dayNotifier_ = std::make_unique<SignificantTimeChangeNotifier>();
    connect(&NotificationBus::shared(), &NotificationBus::posted, dayNotifier_.get(), [this](const QString& name) {
        if (name == QLatin1String("kApplicationReopenedNotification")) dayNotifier_->appReopened();
    });
    return true;
}

void AppShell::createBizLayer(std::function<void()> ready) {
    core_ = std::make_unique<RealCore>(*startup_, logger_);
    // Each sign-in's business layer sends the new crash reports.
    core_->setCrashCheck([this] { startCrashUploads(); });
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
        splash_ = new QLabel(kvm::localized(QStringLiteral("splash.starting")));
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
    installAppContextData(appContextData_.get());
    // The compose window's kept content is a mail: sealed under the
    // installation's backup key, as the compose backups are, or not kept.
    installTmpContentSealer([](const QByteArray& plain) -> QByteArray {
        auto security = wan::PlatformImpHolder::sharedInstance()->security_util.load();
        const std::string key = wan::SafeBoxKey::Get();
        if (!security || key.empty()) return {};
        return QByteArray::fromStdString(security->Encrypt(plain.toStdString(), key));
    });
}

void AppShell::runPatch() {
    const WANSDKEntrance::Resources resources = WANSDKEntrance::resources();
    const QString data = dataFolder(resources.bundleId);
    LogicPatchManager(options_.store, QStringLiteral(QUENRAK_SHORT_VERSION),
                      {cacheFolder(resources.bundleId), data, keptThroughWipe(data, options_.settingsFile)})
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
    if (options_.address.isEmpty()) {
        for (const WANAccount& account : accounts_->getAllAccounts()) {
            if (accounts_->HasLogin(account)) {
                showMain(account);
                return;
            }
        }
        // The UI layer starts with the core, account or not: with none it
        // shows the login window, and a second start brings that forward.
        ui_->start();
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
    // One login window at most: a reopen while signed out brings it back.
    if (login_) {
        login_->show();
        login_->raise();
        login_->activateWindow();
        return;
    }
    KVMLoginWindowController::Hooks hooks;
    hooks.createPresenter = [](const std::shared_ptr<zorvel_gen::LoginInterface>& ui) {
        return WANLoginUI::CreateInstance(WANAccount(), ui);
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
    // The window starts in the environment the core runs, not always in
    // release: the shipped settings run the local test service ("testing"),
    // and a window reset to release would name an environment the core
    // does not serve.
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
    // The two-factor page knows this machine by the web login's device id,
    // read once and kept.
    auto identity = std::make_shared<upload::DeviceIdentity>(WANSDKEntrance::resources().bundleId.toStdString());
    web.deviceId = [identity] { return QString::fromStdString(identity->deviceId()); };
    hooks.webPage = zorvel::LoginWebPage::maker(std::move(web));
    // The links under the login window: the service's forgotten-password
    // page under its single-sign-on base, the sign-up page when the
    // deployment names one; a bare name completes at the organisation's
    // main domain.
    const int current = startup_->rpc.environment;
    if (current >= 0 && current < int(startup_->rpc.environments.size()) && startup_->rpc.environments[current]) {
        const auto& urls = startup_->rpc.environments[current]->urls;
        if (const auto sso = urls.find("sso"); sso != urls.end()) hooks.serviceSsoBase = QString::fromStdString(sso->second);
        // The service's sign-up page, under the environment's "signup" base.
        if (const auto signUp = urls.find("signup"); signUp != urls.end() && !signUp->second.empty()) {
            QUrl page(QString::fromStdString(signUp->second));
            page.setPath(page.path().endsWith(u'/') ? page.path() : page.path() + u'/');
            page.setQuery(QStringLiteral("from=quenrak_mac"));
            hooks.signUpUrl = page.toString();
        }
    }
    if (startup_->loginRouting.is_object()) {
        hooks.completionDomain = QString::fromStdString(startup_->loginRouting["mainInternalDomain"].string_value());
    }
    login_ = new KVMLoginWindowController(std::move(hooks));
    login_->setAttribute(Qt::WA_DeleteOnClose);
    connect(login_, &KVMLoginWindowController::loginSucceeded, this, [this](const std::shared_ptr<wan::Account>& account) {
        if (login_) login_->close();
        showMain(WANAccount(account));
    });
    // Closing the login window while signed out ends the run. Signed out,
    // the program has no tray icon and nothing to do in the background, and
    // a Linux desktop has no dock to reopen it from or quit it by: kept
    // running it would be a process with no window that only a signal ends.
    // Starting the program again shows the login window all the same.
    connect(login_, &QObject::destroyed, this, [this] {
        if (account_.isNull()) emit finished(0);
    });
    login_->show();
    // The process a forced sign-out started says why the login window is back.
    if (std::exchange(options_.sessionEnded, false)) showSessionEnded();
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
    tray_->setRecount([this] {
        if (statusItem_) statusItem_->badgeCountModeChanged();
    });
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
                if (name == WANNotificationConstants::FolderUnreadCountChanged) tray_->unreadCountsChanged();
            });
}

bool AppShell::handleReopen() { return ui_ && ui_->handleReopen(); }

void AppShell::handleDocuments(const QStringList& documents) {
    if (ui_) ui_->handleDocuments(documents);
}

void AppShell::showMain(const WANAccount& account) {
    account_ = account;
    // The window made below holds its invitation views back until then.
    firstRowsShown_ = false;
    // Before any screen asks: the screens read the account through the
    // context, which answers this session's alone.
    if (sdkContext_) sdkContext_->beginSession(account);
    // The service's pages and the compose window lean on the account's
    // directory and navigation caches: they start filling now.
    if (auto startup = WANWebStartup::GetStartupInstance(account.email())) startup->Warmup();
    biz_->loginSucceed();
    registerFeedbackInstruction();
    ui_->start();
    startCompose();
    watchFirstRows();
    WANAttendeeCompletionFromContacts::setPopoverMaker([]() -> QWidget* {
        return new kvm::KVMChooseContactViewController();
    });
    // A mail result is shown in the reading view, read-only.
    QuickSearchWindow::setResultPreview(QuickSearchRow::Mail, [](const QVariant& object, QWidget* parent) -> QWidget* {
        if (!object.canConvert<WANMail>()) return nullptr;
        return kvm::KVMMailTableViewController::searchResultReader(object.value<WANMail>(), parent);
    });
    QuickSearchWindow::setResultPreview(QuickSearchRow::Contact, [](const QVariant& contact, QWidget*) -> QWidget* {
        return kvm::ContactCardWidget::summaryCard(contact.value<WANContact>());
    });
    // The account's recall tasks, once the main window is up. On the turn
    // after this one: a sign-in at start runs before the context is told
    // the core is ready, and until then it knows no account.
    QTimer::singleShot(0, this, [this] {
        if (!sdkContext_) return;
        if (auto revoke = sdkContext_->revokeController()) revoke->getTaskByType();
    });
    statusItem_->start();
    // The version check is the start's and each reopen's, not a sign-in's.
}

void AppShell::startCompose() {
    compose::ComposeProgram program;
    program.settings = options_.store;
    program.settingCenter = settings_.get();
    program.firstAccount = [this]() -> std::shared_ptr<wan::Account> {
        return account_.isNull() ? nullptr : account_.toCore();
    };
    program.signedInAccount = [this](const QString& address) -> std::shared_ptr<wan::Account> {
        if (!accounts_) return nullptr;
        for (const WANAccount& account : accounts_->getAllAccounts()) {
            if (account.email().compare(address, Qt::CaseInsensitive) == 0 && accounts_->HasLogin(account))
                return account.toCore();
        }
        return nullptr;
    };
    program.signedInAccountCount = [this] {
        int count = 0;
        if (accounts_)
            for (const WANAccount& account : accounts_->getAllAccounts()) count += accounts_->HasLogin(account) ? 1 : 0;
        return count;
    };
    compose::setComposeProgram(std::move(program));
    // The list's and the reader's commands: their executors, real compose
    // and reading windows, and the context menu's folder tree and tag
    // chooser.
    kvm::SessionActionEnvironment actions = kvm::sessionActionEnvironment();
    actions.compose = std::make_shared<compose::ComposeSessionWindows>();
    actions.reading = std::make_shared<kvm::DetachedReadingWindows>(
        [settings = settings_.get()] { return settings->mailShowMode(); });
    // The reading tables' conversation filter follows the mail list's mode
    // too: single mails hide none of a conversation's mails.
    kvm::setProgramMailShowMode([settings = settings_.get()] { return settings->mailShowMode(); });
    // The web container's pages open the same compose and reading windows.
    auto containerWindows = std::make_shared<ProgramWebContainerWindows>(
        actions.compose, actions.reading, [](const QString& email, const QString& name) {
            compose::ComposeSource source = compose::sourceForMailto({email}, {}, {}, QString(), QString());
            if (!name.isEmpty()) {
                for (compose::ComposeRecipient& recipient : source.to) recipient.name = recipient.displayName.emplace(name);
            }
            compose::ComposeWindow::open(std::move(source));
        });
    containerWindows->contactEditor = [](const WANContact& contact, const QString&) {
        kvm::ContactEditor::open(contact);
    };
    zorvel::setWebContainerWindows(containerWindows);
    kvm::setSessionActionEnvironment(std::move(actions));
    kvm::registerSessionActionExecutors();
    kvm::setSessionMenuSubmenus(std::make_shared<mailsession::MailSessionSubmenus>());
    kvm::MailLinkHooks links;
    links.compose = [this](const kvm::MailComposeRequest& request) {
        MailLink link{request.to.join(u','), request.cc.join(u','), request.bcc.join(u','), request.subject,
                      request.body};
        composed_.push_back(link);
        openCompose(link);
    };
    kvm::setMailLinkHooks(std::move(links));
    // Links to the service's own hosts open without the untrusted-link
    // question: those of the account's server and of the service's web mail.
    QStringList servers{account_.emailServerURL()};
    if (const auto config = wan::RPCConfig::EnvironmentConfig()) {
        servers << QString::fromStdString(config->getUrl("webmail")) << QString::fromStdString(config->getUrl("api"));
    }
    kvm::setTrustedHostPattern(kvm::trustedHostPatternForServers(servers));
}

void AppShell::watchFirstRows() {
    // At start the user looks for the list's rows: the unsent mails' windows
    // and a calendar conversation's invitation cards (their web views) wait
    // until the rows are painted, as they were made and painted first
    // otherwise.
    QWidget* viewport = nullptr;
    std::function<bool()> hasRows;
    QMainWindow* shown = shownWindow();
    if (auto* list = shown ? shown->findChild<kvm::KVMMailSessionViewController*>() : nullptr) {
        if (QAbstractItemView* table = list->sessionTableView()) {
            viewport = table->viewport();
            hasRows = [rows = QPointer<QAbstractItemModel>(list->rows())] { return rows && rows->rowCount() > 0; };
        }
    }
    afterFirstRowsPainted(viewport, std::move(hasRows), kFirstRowsWaitMs, [this, account = account_] {
        firstRowsShown_ = true;
        std::vector<std::function<void()>> held = std::move(heldViews_);
        heldViews_.clear();
        for (const auto& fill : held) fill();
        // Unsent mails of the last run come back, five at most; a session
        // ended or changed in the meantime keeps them.
        if (!account_.isNull() && account_.email() == account.email()) compose::restoreComposingMails(account_, 5);
    });
}

void AppShell::openCompose(const MailLink& link) {
    // A name written with an address may hold a comma ("\"Lee, Ann\" <…>").
    const auto split = [](const QString& list) { return compose::splitAddressList(list); };
    compose::ComposeWindow::open(
        compose::sourceForMailto(split(link.to), split(link.cc), split(link.bcc), link.subject, link.body));
}

void AppShell::startCrashUploads() {
    const std::string folder =
        CrashReporter::defaultFolder(WANSDKEntrance::resources().bundleId.toStdString());
    if (!crashUploads_) {
        const auto collection = upload::CollectionSettings::fromJson(
            readSettingsMember(options_.settingsFile, QStringLiteral("collection")));
        if (!collection) return;
        // The display and the account are read now, once; the queue's thread
        // touches no widget.
        upload::DisplayFacts display;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            display.resolution = std::to_string(area.width()) + "*" + std::to_string(area.height());
        }
        // The language chosen in the preferences, else the desktop's first.
        const QString chosen = options_.store ? interface_language::stored(*options_.store) : QString();
        display.language = (chosen.isEmpty() ? QLocale::system().uiLanguages().value(0) : chosen).toStdString();
        // The date of the newest report sent is kept in the user's defaults;
        // the queue's thread hands each one to this thread, which owns them.
        std::optional<qint64> lastUploaded;
        std::function<void(std::int64_t)> uploaded;
        if (const std::shared_ptr<QSettings> store = options_.store) {
            lastUploaded = CrashReporter::lastCrashReportDate(*store);
            uploaded = [store](std::int64_t modified) {
                QMetaObject::invokeMethod(
                    qApp, [store, modified] { CrashReporter::updateLastCrashReportDate(*store, modified); },
                    Qt::QueuedConnection);
            };
        }
        crashUploads_ = std::make_unique<upload::SignedInCrashUploads>(
            std::make_shared<upload::EventSender>(
                *collection, [display] { return upload::deviceSnapshot(upload::DeviceSources{}, display); }),
            lastUploaded, std::move(uploaded));
    }
    crashUploads_->submitNewCrashes(crashConfiguration(), folder);
}

upload::SenderConfiguration AppShell::crashConfiguration() const {
    upload::SenderConfiguration configuration;
    // The analytics service's key of this build (the settings' "analytics"
    // "appKey"), which the service knows the program by; not the core's
    // application key, nor the collection address's own "ak".
    configuration.appkey =
        readSettingsMember(options_.settingsFile, QStringLiteral("analytics")).value(QStringLiteral("appKey")).toString().toStdString();
    configuration.channel = "Default";
    configuration.appVersion = std::string(QUENRAK_SHORT_VERSION);
    configuration.usernick = account_.email().toStdString();
    return configuration;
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
    startCalendarReminders();
    if (QMainWindow* shown = shownWindow()) {
        shown->show();
        return;
    }
    if (NavigatorPages::wantsNavigator(*settings_)) {
        createNavigatorWindow();
        return;
    }
    const WANAccount& account = account_;
    mailsession::MailPageSeams mailSeams = mailPageSeams();
    window_ = new MainWindow(account.email(), *settings_, options_.store, nullptr, std::move(mailSeams),
                             account.nickname());
    // Closing the window hides it: the program goes on (its notices, the
    // tray), and the tray, the hot key and a second start show it again.
    // Quit ends the program.
    // The recovery view borrows the reader's handler and gives it this
    // source back when it closes.
    window_->setRecoveryReaderSource(kvm::sharedReaderMailSource());
    connect(window_, &MainWindow::preferencesRequested, this, &AppShell::showPreferences);
    connect(window_, &MainWindow::servicePageRequested, this, &AppShell::openServicePage);
    connect(window_, &MainWindow::accountPreferencesRequested, this,
            [this] { showPreferencesPane(PreferencesWindow::Account); });
    connect(window_, &MainWindow::formSwitchRequested, this, &AppShell::switchForm);
    connect(window_, &MainWindow::feedbackRequested, this, &AppShell::showFeedback);
    connect(window_, &MainWindow::signOutRequested, this, [this] { signOut(); });
    connect(window_, &MainWindow::quitRequested, this, &AppShell::quit);
    window_->setPageRouter(ui_->createPageRouter());
    startCalendarPage();
    window_->setQuickSearchSource(
        [this](QObject* receiver) { return QuickSearchWindow::coreSearch(account_, receiver); });
    if (auto mail = WANMailModule::GetInstance()) mail->addSendStatusListener(window_->sendFeedback());
    startHotkeys();
    window_->show();
    syncMailbox();
}

mailsession::MailPageSeams AppShell::mailPageSeams() {
    mailsession::MailPageSeams mailSeams;
    mailSeams.sessionList = [this](const mailsession::SessionListHooks& hooks, QWidget* parent) {
        return makeSessionList(account_, settings_.get(), hooks, parent);
    };
    // The reading pane: the selected conversation's mails in cells, each
    // body loading in its own view while the window goes on.
    kvm::installReaderMailSource();
    // Invitations read in the reading pane's invitation cell; its "show in
    // calendar" shows the event's week on the calendar page.
    kvm::ConversationDetailColumn::setCalendarCellMaker(
        [this](kvm::ConversationDetailView::CellKind, uint32_t, QWidget* parent) -> kvm::ConversationDetailCell* {
            kvm::calendar::InvitationCellEnvironment environment;
            environment.showEvent = [this](const WANCalendarEvent& event) {
                // From a reading window too: the main window comes forward.
                if (navigator_) {
                    navigator_->pages().showPage(NavigatorPages::Calendar);
                    navigator_->show();
                    navigator_->raise();
                    navigator_->activateWindow();
                } else if (window_) {
                    window_->pages().selectCalendarPage();
                    window_->show();
                    window_->raise();
                    window_->activateWindow();
                }
                NotificationBus::shared().post(QStringLiteral("KVMSpotlightEventClick"),
                                               {{QStringLiteral("event"), QVariant::fromValue(event)}});
            };
            return new kvm::calendar::KVMCalendarMailDetailCellView(std::move(environment), parent);
        });
    // The list's row of the calendar conversation: its newest invitation.
    {
        auto painter = std::make_shared<kvm::calendar::CalendarBizRowPainter>();
        painter->toast = [](const QString& text) {
            NotificationBus::shared().post(QStringLiteral("kMailNotificationShowFailed"), {{QStringLiteral("msg"), text}});
        };
        kvm::SessionRowDelegate::setCalendarRowPainter(
            [painter](QPainter* p, const QStyleOptionViewItem& option, const WANSession& session) {
                return painter->paint(p, option, session);
            });
        kvm::SessionRowDelegate::setCalendarRowPress(
            [painter](const QStyleOptionViewItem& option, const WANSession& session, QPoint at) {
                return painter->press(option, session, at);
            });
        kvm::SessionRowDelegate::setCalendarRowToolTip(
            [painter](const QRect& row, const WANSession& session, QPoint at) { return painter->toolTipAt(row, session, at); });
    }
    // The calendar conversation: its invitations as cards.
    mailSeams.calendarSession = [this](const WANSession& session, QWidget* parent) -> QWidget* {
        const auto make = [](const WANSession& session, QWidget* parent) -> QWidget* {
            return new kvm::calendar::KVMCalendarSessionViewController(
                session, kvm::calendar::defaultCalendarSessionEnvironment(), parent);
        };
        if (firstRowsShown_) return make(session, parent);
        // Until the list's first rows are painted: an empty holder in the
        // view's own background, which takes the view then.
        auto* holder = new QWidget(parent);
        kvm::view::setBackgroundColor(holder, kvm::calendar::KVMCalendarSessionViewController::kBackground);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        heldViews_.push_back([make, session, holder = QPointer<QWidget>(holder)] {
            if (holder) holder->layout()->addWidget(make(session, holder));
        });
        return holder;
    };
    mailSeams.readingPane = [this](QWidget* parent) -> QWidget* {
        kvm::ReadingPaneEnvironment pane = kvm::KVMMailTableViewController::defaultReadingPaneEnvironment();
        pane.mailShowMode = [settings = settings_.get()] { return settings->mailShowMode(); };
        pane.folderShowsSessions = [](const WANFolder& folder) {
            return !folder.isNull() && mailsession::shouldShowSession(folder);
        };
        pane.mailHasRedFlag = [](const WANMail& mail) { return kvm::mailHasRedFlag(mail); };
        pane.noTitle = kvm::localized("mail.common.notitle");
        // The list's rows come first: the selected conversation's mails, laid
        // out in cells whose pages start the web engine, wait until they are
        // painted (the cards and the restored mails wait there too). A list
        // gone before its rows were painted ends no wait: the pane follows
        // the list after the longest wait then.
        pane.followFrom = [this](std::function<void()> follow) {
            if (firstRowsShown_) {
                follow();
                return;
            }
            heldViews_.push_back(follow);
            QTimer::singleShot(kFirstRowsWaitMs, this, std::move(follow));
        };
        auto* made = new kvm::KVMMailTableViewController(parent, kvm::defaultConversationDetailEnvironment(),
                                                         std::move(pane));
        readingPane_ = made;
        return made;
    };
    return mailSeams;
}

// The calendar's reminders are scheduled ahead by one adapter over the
// account's unfiltered occurrences (hidden folders remind too); the adapter
// is made once and given the list again at every show of a main window.
void AppShell::startCalendarReminders() {
    if (!calendarReminders_) {
        reminderCentre_ = std::make_unique<calendarui::KVMUserNotificationCenter>(
            [this](const calendarui::KVMUserNotification& n) {
                if (!notifier_) return;
                const QString context = QString::fromUtf8(
                    QJsonDocument(QJsonObject::fromVariantMap(n.userInfo)).toJson(QJsonDocument::Compact));
                notifier_->notify(n.title, n.informativeText, {}, context);
            });
        calendarui::ReminderSeams seams;
        seams.events = [this](const QList<WANCalendarInstance>& rows) -> QMap<qint64, WANCalendarEvent> {
            // The one signed-in account is the account module's first.
            const auto module = WANCalendarModule::GetInstance();
            if (!module || account_.isNull()) return {};
            return module->eventCacheForInstances(rows, account_);
        };
        seams.userID = [this] { return account_.isNull() ? QString() : account_.userID(); };
        calendarReminders_ =
            std::make_unique<calendarui::KVMCalendarNotificationAdapter>(reminderCentre_.get(), std::move(seams));
    }
    calendarReminders_->setSourceModel(
        account_.isNull() ? nullptr
                          : calendarui::KVMCalendarSQLModelCache::sharedCache().instanceSQLModelForAccount(account_));
}

std::function<WANAccount()> AppShell::signedInAccount() const {
    return [this] { return account_; };
}

void AppShell::startCalendarPage() {
    window_->setCalendarSeams(
        makeCalendarSeams(signedInAccount(), sdkContext_.get(), settings_.get(), eventEditorWindows()));
    // The user's set-up shows today.
    auto& viewDate = calendarui::KVMCalendarNotificationManager::sharedInstance();
    viewDate.changeAppViewDate(calendarui::startOfDay(QDateTime::currentDateTime()));
    hookCalendarSync();
}

void AppShell::hookCalendarSync() {
    if (calendarSyncHooked_) return;
    calendarSyncHooked_ = true;
    // The core asks for the calendars to be fetched again: every calendar
    // folder of the signed-in account, in either form of the main window.
    connect(bridge::NotificationRelay::instance(), &bridge::NotificationRelay::notified, this,
            [this](const QString& name, const QVariantMap&) {
                if (name != WANCalendarNotificationCalendarShouldSync) return;
                if (!(window_ && window_->calendarPage()) && !navigator_) return;
                refreshCalendarFolders();
            });
}

void AppShell::refreshCalendarFolders() {
    if (account_.isNull()) return;
    const calendarui::CalendarPageSeams seams =
        window_ && window_->calendarPage()
            ? window_->calendarPage()->seams()
            : makeCalendarSeams(signedInAccount(), sdkContext_.get(), settings_.get(), eventEditorWindows());
    const auto account = seams.grid.firstAccount ? seams.grid.firstAccount() : std::nullopt;
    if (!account || !seams.calendarFolders || !seams.refreshFolder) return;
    for (const WANFolder& folder : seams.calendarFolders(*account)) seams.refreshFolder(folder, *account);
}

void AppShell::createNavigatorWindow() {
    hookCalendarSync();
    NavigatorWindow::Hooks hooks;
    hooks.homePage = [this] { openServicePage(QStringLiteral("webmail")); };
    hooks.showHelp = [this] { openServicePage(QStringLiteral("help")); };
    hooks.composeMail = [this] {
        composed_.push_back(MailLink{});
        openCompose(MailLink{});
    };
    hooks.newEvent = [this] { eventEditorWindows().openNew(std::nullopt); };
    hooks.newContact = [] { kvm::ContactEditor::open(WANContact()); };
    // The calendar page's folder list and detail, over seams kept for the
    // program's life (the panes outlive a window's set-up); they read the
    // account signed in at each call, the next session's after a sign-out.
    if (!navigatorCalendar_) {
        navigatorCalendar_ = std::make_unique<calendarui::CalendarPageSeams>(
            makeCalendarSeams(signedInAccount(), sdkContext_.get(), settings_.get(), eventEditorWindows()));
        calendarui::KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(
            calendarui::startOfDay(QDateTime::currentDateTime()));
    }
    hooks.feedback = [this] { showFeedback(); };
    // Each showing of the calendar page fetches its folders again. (The mail
    // folder list needs no account handed to it there: the mail page sets
    // its own list up when it is made.)
    hooks.refreshCalendars = [this] { refreshCalendarFolders(); };
    // The contacts page's three panes come from its screens, made before the
    // window, which may show that page at once.
    kvm::ContactsPage::Hooks contactHooks;
    contactHooks.editContact = [](const WANContact& contact) { kvm::ContactEditor::open(contact); };
    contactHooks.compose = composeToPerson;
    auto* contacts = new kvm::ContactsPage(std::move(contactHooks));
    QPointer<kvm::ContactsPage> contactsPage(contacts);
    // The mail page's panes are the main window's mail page taken apart: its
    // columns in the window's splitter, the page deciding what they show.
    // Its core outlives it.
    auto* mailCore = new mailsession::MailPageCore(settings_.get());
    // Here the session list's folder-list button folds the folder pane by
    // its divider, and sessions are dragged while that pane shows.
    auto window = std::make_shared<QPointer<NavigatorWindow>>();
    mailsession::MailPageSeams seams = mailPageSeams();
    seams.sessionList = [inner = seams.sessionList, window](const mailsession::SessionListHooks& pageHooks,
                                                             QWidget* parent) -> QWidget* {
        mailsession::SessionListHooks hooks = pageHooks;
        hooks.folderListHideShowToggled = [window] {
            if (*window) (*window)->toggleFolderPane();
        };
        hooks.isFolderListFolded = [window] { return *window && (*window)->isFolderPaneCollapsed(); };
        hooks.canDragSession = [window] { return !*window || !(*window)->isFolderPaneCollapsed(); };
        return inner ? inner(hooks, parent) : nullptr;
    };
    auto* mailPage = new mailsession::KVMMailPageViewController(*mailCore, *settings_, std::move(seams));
    connect(mailPage, &QObject::destroyed, [mailCore] { delete mailCore; });
    auto mailPanes = navigatorMailPanes(*mailPage);
    // The organisation's directory, made when first shown.
    auto webContacts = std::make_shared<QPointer<zorvel::KVWebContactViewController>>();
    hooks.makePane = [this, contactsPage, mailPanes, webContacts](NavigatorView::Pane pane) -> QWidget* {
        if (QWidget* column = mailPanes(pane)) return column;
        switch (pane) {
        case NavigatorView::Pane::WebContacts: {
            auto* page = new zorvel::KVWebContactViewController({}, nullptr);
            *webContacts = page;
            return page;
        }
        case NavigatorView::Pane::CalendarFolders: {
            auto* folders = new calendarui::KVMCalendarFolderViewController(*navigatorCalendar_);
            folders->reloadFolders();
            return folders;
        }
        case NavigatorView::Pane::CalendarDetail:
            return new calendarui::KVMCalendarDetailViewController(*navigatorCalendar_);
        default: break;
        }
        if (!contactsPage) return nullptr;
        switch (pane) {
        case NavigatorView::Pane::ContactFolders: contactsPage->start(); return contactsPage->folders();
        case NavigatorView::Pane::ContactList: return contactsPage->list();
        case NavigatorView::Pane::ContactDetail: return contactsPage->detail();
        default: return nullptr;
        }
    };
    navigator_ = new NavigatorWindow(account_.email(), *settings_, options_.store, std::move(hooks));
    *window = navigator_;
    contacts->setParent(navigator_);
    // Out of sight: only its columns show, in the window's panes.
    mailPage->setParent(navigator_);
    mailPage->hide();
    {
        auto router = ui_->createPageRouter();
        router->setParent(navigator_);
        mailCore->setPageRouter(router.release());
    }
    const auto showWebContacts = [webContacts](quint64 page) {
        if (page == NavigatorPages::WebContacts && *webContacts) (*webContacts)->willShowPage();
    };
    connect(&navigator_->pages(), &NavigatorPages::pageShown, navigator_, showWebContacts);
    // The window may have opened on it, before it could be told.
    showWebContacts(navigator_->pages().current());
    // Closing hides it, as for the main window.
    connect(navigator_, &NavigatorWindow::preferencesRequested, this, &AppShell::showPreferences);
    connect(navigator_, &NavigatorWindow::formSwitchRequested, this, &AppShell::switchForm);
    connect(navigator_, &NavigatorWindow::signOutRequested, this, [this] { signOut(); });
    connect(navigator_, &NavigatorWindow::quitRequested, this, &AppShell::quit);
    navigator_->setQuickSearchSource(
        [this](QObject* receiver) { return QuickSearchWindow::coreSearch(account_, receiver); });
    if (auto mail = WANMailModule::GetInstance()) mail->addSendStatusListener(navigator_->sendListener());
    startHotkeys();
    navigator_->show();
    if (!mailSynced_) syncMailbox();
}

kvm::EventEditorWindows& AppShell::eventEditorWindows() {
    if (!eventWindows_) {
        kvm::EventEditorWindows::Environment environment;
        environment.services = kvm::moduleEventEditorServices();
        environment.settings = options_.store;
        eventWindows_ = std::make_unique<kvm::EventEditorWindows>(std::move(environment));
    }
    return *eventWindows_;
}

void AppShell::switchForm(bool navigator) {
    settings_->setSetting(QString::fromLatin1(navigator ? NavigatorPages::kNavigatorForm : "skeleton"),
                          QString::fromLatin1(NavigatorPages::kFormKey));
    options_.store->sync();
    if (!relaunch({QStringLiteral("--settings"), options_.settingsFile})) {
        say(QStringLiteral("the program did not start again; the window form changes at the next start"));
        return;
    }
    emit finished(0);
}

void AppShell::loadProfile(int triesLeft) {
    // The user's profile says, among others, which domains are the
    // company's friends: until it is loaded no address is ever foreign. The
    // sync of its folder stores it and tells the account's mail root, which
    // loads it into the user (a stored one is read again). The root's folder
    // cache learns of the folder a moment after the folder list is stored.
    // The root's own set-up is not asked instead: while no profile is
    // stored, it syncs the folder list again at every change of it.
    auto platform = WANPlatform::GetPlatform();
    WANMailRoot root = platform ? platform->GetRootByEmail(account_.email()) : WANMailRoot();
    if (root.isNull()) return;
    WANFolderItem profile = root.GetAnyFolderByType(kProfileFolderType);
    if (!profile.isNull()) {
        profile.Sync(this, [](qint64, const QString&, const QString&) {});
    } else if (triesLeft > 0) {
        QTimer::singleShot(200, this, [this, triesLeft] { loadProfile(triesLeft - 1); });
    }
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
            loadProfile(25);
            // The calendars' events, so that the quick search and the event
            // editor find them before the calendar page is first shown.
            if (auto calendar = WANCalendarModule::GetInstance()) {
                for (const WANFolder& folder : folders->calendarFolders(account_)) {
                    calendar->refreshCalendarsWithFolder(
                        folder, account_, this, [] {},
                        [](const WANError& error) { say(QStringLiteral("the calendar sync failed: ") + error.message()); });
                }
            }
            // The contacts too, so that the quick search and the mail
            // screens know who is a contact before the contacts page is
            // first shown: the personal folders, the groups and the
            // blacklist ("all" gathers the others and has none itself; the
            // profile's folder, of a contact type too, syncs on its own).
            if (auto contacts = WANContactModule::GetInstance()) {
                QList<WANFolder> contactFolders;
                for (const WANFolder& folder : folders->foldersWithTypes(account_, {100, 104, 102})) {
                    if (folder.name() != QLatin1String("all")) contactFolders.push_back(folder);
                }
                if (!contactFolders.isEmpty()) {
                    contacts->refreshContactInFolders(
                        contactFolders, account_, this, [] {},
                        [](const WANError& error) { say(QStringLiteral("the contact sync failed: ") + error.message()); });
                }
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

void AppShell::openServicePage(const QString& page) {
    // The environment's base of that name, as the settings give it.
    const int current = startup_ ? startup_->rpc.environment : -1;
    if (current < 0 || current >= int(startup_->rpc.environments.size()) || !startup_->rpc.environments[current]) return;
    const auto& urls = startup_->rpc.environments[current]->urls;
    const auto found = urls.find(page.toStdString());
    if (found == urls.end()) {
        zorvel::Logger::info("shell: the settings name no " + page.toStdString() + " page");
        return;
    }
    const QUrl url(QString::fromStdString(found->second));
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        QDesktopServices::openUrl(url);
}

PreferencesWindow::NotificationFolders AppShell::notificationFolders() {
    PreferencesWindow::NotificationFolders folders;
    // The chooser reads and switches the account's folders through a core
    // of its own, kept as long as the chooser.
    folders.makeChooser = [this](QWidget* parent, std::function<void()> changed) -> QWidget* {
        if (account_.isNull()) return nullptr;
        auto core = std::make_shared<mailsession::FolderSidebarCore>(settings_.get());
        auto* chooser = new mailsession::KVMMailFolderSubscribeSettingView(*core, parent);
        // The chooser's own callback holds the core, so it lives as long.
        chooser->setSelectionDidChanged([core, changed = std::move(changed)] {
            if (changed) changed();
        });
        chooser->setupAdapter();
        chooser->setAccessibleName(kvm::localized(QStringLiteral("folder.subscribe.selected")));
        return chooser;
    };
    folders.pushFolderNames = [this](std::function<void(const QStringList&)> done) {
        auto module = WANFolderModule::GetInstance();
        if (!module || account_.isNull()) return done({});
        // The folder rows are read and sorted on the global pool; the names
        // come back to the GUI thread.
        QThreadPool::globalInstance()->start([module, account = account_, done = std::move(done)]() mutable {
            QList<WANFolder> mail = module->mailFolders(account);
            std::stable_sort(mail.begin(), mail.end(), [](const WANFolder& a, const WANFolder& b) {
                return a.calculatedOrder() < b.calculatedOrder();
            });
            QStringList names;
            for (const WANFolder& folder : mail) {
                if (!mailsession::isInbox(folder) && !folder.shouldPush()) continue;
                if (const auto name = mailsession::displayName(folder)) names << *name;
            }
            if (QCoreApplication* application = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(application, [done = std::move(done), names] { done(names); },
                                          Qt::QueuedConnection);
            }
        });
    };
    // The service keeps which folders push: the account's setting goes up
    // with push on, read back from the service first when it was never
    // stored here.
    folders.uploadPushSetting = [this] {
        auto mail = WANMailModule::GetInstance();
        if (!mail || account_.isNull()) return;
        const WANAccount account = account_;
        WANMutableAccountConfig setting = mail->getPushSetting(account);
        if (setting.isNull()) return;
        setting.setEnablePush(true);
        if (setting.rid() != 0) {
            mail->updatePushSetting(setting, account, this, [] {});
            return;
        }
        mail->refreshPushSetting(account, this, [this, account] {
            auto again = WANMailModule::GetInstance();
            if (!again || account_ != account) return;
            again->updatePushSetting(again->getPushSetting(account), account, this, [] {});
        });
    };
    return folders;
}

void AppShell::showPreferencesPane(int pane) {
    showPreferences();
    if (preferences_) preferences_->selectPane(static_cast<PreferencesWindow::Pane>(pane));
}

void AppShell::showPreferences() {
    if (preferences_ && preferences_->isVisible()) {
        preferences_->raise();
        preferences_->activateWindow();
        return;
    }
    delete preferences_.data();
    preferences_ = new PreferencesWindow(*settings_, options_.store, account_.email(), account_.nickname());
    preferences_->setAttribute(Qt::WA_DeleteOnClose);
    SignaturePane signatures = makeSignaturePane(account_.email());
    // What the pane saved is the account's signature from now on: its
    // inline images are loaded again for the editors that take it in.
    std::function<void(std::function<void()>)> sync;
    if (signatures.syncChanges) {
        sync = [this, saveThen = std::move(signatures.syncChanges)](std::function<void()> done) {
            const QPointer<AppShell> self(this);
            const WANAccount account = account_;
            saveThen([self, account, done] {
                if (self && self->biz_ && !account.isNull() && self->account_ == account) self->biz_->loadSignature(account);
                if (done) done();
            });
        };
    }
    preferences_->addSignaturePane(signatures.widget, std::move(sync));
    connect(preferences_, &PreferencesWindow::signOutRequested, this, [this] { signOut(preferences_); });
    // A new language is in force after a start: the same settings again.
    preferences_->setRelaunch([this] {
        if (relaunch({QStringLiteral("--settings"), options_.settingsFile})) quit();
    });
    preferences_->setNotificationFolders(notificationFolders());
    // The menus' keys, which no recorded shortcut may take from them.
    if (QMainWindow* shown = shownWindow()) {
        QList<QPair<QKeySequence, QString>> keys;
        std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (action->menu()) collect(action->menu()->actions());
                for (const QKeySequence& shortcut : action->shortcuts()) {
                    if (!shortcut.isEmpty()) keys.append({shortcut, action->text().remove(u'&')});
                }
            }
        };
        collect(shown->menuBar()->actions());
        preferences_->setMenuShortcuts(std::move(keys));
    }
    connect(preferences_, &PreferencesWindow::recordingChanged, this, [this](bool recording) {
        if (keyGrabber_) keyGrabber_->setPaused(recording);
    });
    // A window that goes while a recorder holds the focus leaves no key paused.
    connect(preferences_, &QObject::destroyed, this, [this] {
        if (keyGrabber_) keyGrabber_->setPaused(false);
    });
    connect(preferences_, &PreferencesWindow::shortcutChanged, this, [this](const QString& keyPath) {
        if (hotkeys_) hotkeys_->keyChanged(keyPath);
        if (window_) window_->navigationKeysChanged();
        if (navigator_) navigator_->navigationKeysChanged();
    });
    // Over the main window and inside the screen.
    preferences_->placeOver(shownWindow());
    preferences_->show();
}

// The global keys (the activation and the developer keys), where the
// display server lets a client grab them.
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
    connect(hotkeys_.get(), &GlobalHotkeys::activeToggled, this, [this] { activateAllWindows(shownWindow()); });
    connect(hotkeys_.get(), &GlobalHotkeys::debugToggled, this, [this] {
        if (window_) window_->developerMenu()->menuAction()->setVisible(true);
        if (navigator_) navigator_->toggleDebug();
    });
    hotkeys_->registerHotKeys(navigator_ ? GlobalHotkeys::kNavigatorFirstRun : GlobalHotkeys::kSkeletonFirstRun);
}

FeedbackWindow* AppShell::feedbackWindow() const { return feedback_.data(); }

void AppShell::showFeedback() {
    const QPointer<LogFileUploader> uploader = logUploader_.get();
    FeedbackWindow::present(feedback_, [uploader](const QString& content) {
        if (uploader) uploader->uploadLogFilesAndContent(content);
    });
}

void AppShell::fail(const QString& step, const QString& reason) {
    say(QStringLiteral("step %1 failed: %2").arg(step, reason));
    emit finished(1);
}

void AppShell::quit() {
    // A second Quit (a second SIGTERM) does not wait.
    if (std::exchange(quitting_, true)) {
        emit finished(0);
        return;
    }
    QList<QPointer<compose::ComposeWindow>> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* compose = qobject_cast<compose::ComposeWindow*>(widget)) open.push_back(compose);
    }
    auto left = std::make_shared<int>(int(open.size()));
    auto ended = std::make_shared<bool>(false);
    const auto end = [this, ended] {
        if (std::exchange(*ended, true)) return;
        emit finished(0);
    };
    if (open.isEmpty()) return end();
    zorvel::Logger::info("shell: quitting; " + std::to_string(open.size()) + " compose window(s) save their drafts");
    QTimer::singleShot(kDraftFlushMs, this, end);
    for (const QPointer<compose::ComposeWindow>& window : open) {
        if (!window) {
            if (--*left == 0) end();
            continue;
        }
        window->controller().saveLocallyNow([left, end] {
            if (--*left == 0) end();
        });
    }
}

void AppShell::shutdown() {
    delete window_.data();
    delete navigator_.data();
    delete login_.data();
    delete preferences_.data();
    delete feedback_.data();
    delete splash_.data();
    signOutQuestion_.reset();
    hotkeys_.reset();
    crashUploads_.reset();
    logUploader_.reset();
    if (keyGrabber_ && qGuiApp) qGuiApp->removeNativeEventFilter(keyGrabber_.get());
    keyGrabber_.reset();
    ui_.reset();
    statusItem_.reset();
    tray_.reset();
    notices_.reset();
    calendarReminders_.reset();
    reminderCentre_.reset();
    notifier_.reset();
    dayNotifier_.reset();
    if (sdkContext_) kvm::setSDKContext(nullptr);
    sdkContext_.reset();
    kvm::setProgramMailShowMode({});
    if (appContextData_ && installedAppContextData() == appContextData_.get()) installAppContextData(nullptr);
    // What the compose windows handed over is on disk before the core goes.
    flushTmpContent();
    installTmpContentSealer({});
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

}  // namespace biz
