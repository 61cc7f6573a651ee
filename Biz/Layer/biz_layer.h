// The shell's owner of the core: installs the kits, injects the logger and
// the robot, initialises the entrance with the application's name, key and
// version, sets the authentication info, the business and crawl policies
// and the shell's part of the core's configuration, then asks for the
// stored accounts' data. A splash shows when that takes longer than a
// second and goes 0.3 s after readiness. The core is behind `Core`, so that
// the order is tested with a fake one.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "Infrastructure/Shell/signature_images.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_compose_signature.h"

namespace biz {

class BizLayer : public QObject {
    Q_OBJECT

public:
    struct CrawlPolicy {
        bool onlyWifi = false;
        bool crawlBody = true;
        bool crawlResource = true;
        qint32 limitCount = 10000;
        qint64 mailTimeLimit = 63072000;
        qint64 itemTimeMax = 5184000;
        qint64 itemTimeMin = 5184000;
        qint64 itemCountMax = 200;
        qint64 itemCountMin = 200;
        qint64 sleepInterval = 10;
    };
    struct SyncConfig {
        bool syncCancelOnUnreachable = false;
        bool syncRetry = true;
        bool loadDetailCancelOnUnreachable = true;
        bool loadDetailRetry = true;
        bool sendCancelOnUnreachable = false;
        bool sendRetry = true;
    };
    // The names, keys and secrets of the settings file.
    struct Identity {
        QString appName;
        QString appKey;
        QString clientId;
        QString clientSecret;
        QString version;
    };

    class Core {
    public:
        virtual ~Core() = default;
        virtual void installKits() = 0;
        virtual void createEntrance() = 0;
        virtual void injectLoggerAndRobot() = 0;
        virtual void switchEnvironment(int environment) = 0;
        virtual void initialize(const QString& name, const QString& key, const QString& version) = 0;
        virtual void setAuthInfo(const QString& name, const QString& secret) = 0;
        virtual void loadClassMap() = 0;
        virtual void setSyncConfig(const SyncConfig& config) = 0;
        // The subjects of feedback and crash-report mails and the calendar
        // helper switch.
        virtual void configure(const QString& feedbackSubject, const QString& crashSubject, bool calendarHelper) = 0;
        virtual void setCrawlPolicy(const CrawlPolicy& policy) = 0;
        // `done` once the stored accounts' data is set up, with or without
        // an error.
        virtual void setupUserData(std::function<void()> done) = 0;
        virtual void crawlOnFolderSync(bool on) = 0;
        virtual void checkForNewCrashes() = 0;
    };
    struct Splash {
        std::function<void()> show;
        std::function<void()> hide;
    };
    using SignatureImage = biz::SignatureImage;
    // What `loadSignature` reads and where it puts the images.
    using SignatureImages = biz::SignatureImageSeams;

    BizLayer(Core& core, Identity identity, Splash splash, QObject* parent = nullptr);

    // Answers at once; `ready` is told when the core is.
    void start(std::function<bool()> calendarHelperEnabled);
    // After each successful login.
    void loginSucceed();
    // The inline images of the account's signature become the account's
    // images for the web views (the signature screen calls it when a
    // signature is chosen); a null account does nothing.
    void loadSignature(const std::optional<WANAccount>& account);
    void setSignatureImages(SignatureImages images) { signatureImages_ = std::move(images); }

    static constexpr int kSplashDelayMs = 1000;
    static constexpr int kSplashHideDelayMs = 300;

signals:
    void ready();

private:
    void initAfterSDKReady();

    Core& core_;
    Identity identity_;
    Splash splash_;
    SignatureImages signatureImages_;
    QTimer splashTimer_;
    bool splashShown_ = false;
    // Set by the core's answer itself, on whichever thread it comes: the
    // hop to this thread can come after the splash delay even when the
    // answer came before it.
    std::shared_ptr<std::atomic<bool>> coreAnswered_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace biz
