#include "Biz/Layer/biz_layer.h"

namespace biz {

BizLayer::BizLayer(Core& core, Identity identity, Splash splash, QObject* parent)
    : QObject(parent), core_(core), identity_(std::move(identity)), splash_(std::move(splash)) {
    splashTimer_.setSingleShot(true);
    splashTimer_.setTimerType(Qt::PreciseTimer);
    splashTimer_.setInterval(kSplashDelayMs);
    connect(&splashTimer_, &QTimer::timeout, this, [this] {
        if (splashShown_ || coreAnswered_->load()) return;
        splashShown_ = true;
        if (splash_.show) splash_.show();
    });
}

void BizLayer::start(std::function<bool()> calendarHelperEnabled) {
    core_.installKits();
    core_.createEntrance();
    core_.injectLoggerAndRobot();
    // The start always runs in environment 0, the settings' current one.
    core_.switchEnvironment(0);
    core_.initialize(identity_.appName, identity_.appKey, identity_.version);
    core_.setAuthInfo(identity_.clientId, identity_.clientSecret);
    core_.loadClassMap();
    core_.setSyncConfig(SyncConfig());
    // The subjects name the platform the mails come from, which is how the
    // recipient sorts them: this program runs on Linux, so they say Linux.
    core_.configure(QStringLiteral("[Quenrak] Linux Feedback - [%1]").arg(identity_.version),
                    QStringLiteral("[Quenrak] Linux Crash Report - [%1]").arg(identity_.version),
                    calendarHelperEnabled ? calendarHelperEnabled() : false);
    core_.setCrawlPolicy(CrawlPolicy());
    // Until the first login the crawler starts with each folder sync.
    core_.crawlOnFolderSync(true);
    coreAnswered_ = std::make_shared<std::atomic<bool>>(false);
    splashTimer_.start();
    QPointer<BizLayer> self(this);
    core_.setupUserData([self, answered = coreAnswered_] {
        answered->store(true);
        // The core may answer on one of its threads.
        if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->initAfterSDKReady(); }, Qt::QueuedConnection);
    });
}

void BizLayer::initAfterSDKReady() {
    splashTimer_.stop();
    if (splashShown_) {
        QTimer::singleShot(kSplashHideDelayMs, Qt::PreciseTimer, this, [this] {
            splashShown_ = false;
            if (splash_.hide) splash_.hide();
        });
    }
    emit ready();
}

void BizLayer::loginSucceed() {
    core_.checkForNewCrashes();
    core_.crawlOnFolderSync(false);
}

void BizLayer::loadSignature(const std::optional<WANAccount>& account) {
    const SignatureImages& seams = signatureImages_;
    if (!account || account->isNull() || !seams.readSignature || !seams.publish) return;
    // Signature files hang off the signature's row; only the inline ones
    // are pictures of its body.
    constexpr qint32 kParentSignature = 2;
    constexpr qint32 kInlineKind = 0;
    QList<SignatureImage> images;
    const WANComposeSignature signature = seams.readSignature(*account);
    if (!signature.isNull() && signature.hasAttachments() && seams.queryAttachments && seams.inlineImages) {
        const QList<WANAttachment> attachments =
            seams.queryAttachments(*account, static_cast<qint64>(signature.rid()), kParentSignature, kInlineKind);
        if (!attachments.isEmpty()) images = seams.inlineImages(*account, attachments);
    }
    // A signature without pictures leaves the account none: the pictures of
    // the one chosen before must not stand in for its content ids.
    seams.publish(*account, images);
}

}  // namespace biz
