#include "Biz/App/app_delegate.h"

namespace biz {

namespace {
AppDelegate* g_shared = nullptr;
}

AppDelegate::AppDelegate(Steps& steps, QObject* parent) : QObject(parent), steps_(steps) {
    if (!g_shared) g_shared = this;
}

AppDelegate::~AppDelegate() {
    if (g_shared == this) g_shared = nullptr;
}

AppDelegate* AppDelegate::shared() { return g_shared; }

AppDelegate::Launch AppDelegate::applicationDidFinishLaunching() {
    steps_.logLocale();
    // Installed by a package, the program runs from where the package put
    // it: nothing asks to move it elsewhere.
    if (steps_.handOverToFirstInstance()) return Launch::HandedOver;
    if (!steps_.openApplication()) return Launch::Failed;
    // A recovery makes no layer and starts no core: the new process does.
    if (runRecoveryIfNeeded()) return steps_.recover() ? Launch::Recovering : Launch::Failed;
    if (!steps_.createUILayer()) return Launch::Failed;
    // The business layer lives no longer than its delegate.
    steps_.createBizLayer([this] { onSDKReady(); });
    steps_.createContexts();
    steps_.initAppSettings();
    // The shared controls' page tracker only logs, and needs no set-up here.
    steps_.runPatch();
    steps_.startBizLayer();
    // Packages update the program: there is no updater of its own whose
    // automatic checks would need switching off.
    return Launch::Started;
}

bool AppDelegate::runRecoveryIfNeeded() { return steps_.shouldTriggerRecoveryMode() && steps_.askRecovery(); }

void AppDelegate::onSDKReady() {
    // The core answers on its own threads; everything after runs on this
    // object's. A delegate gone by then drops the call with its events.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The context first: the window the UI layer builds asks it for
            // the account, and before readiness it answers none.
            sdkReady_ = true;
            steps_.setSDKContextReady();
            steps_.startUILayer();
            checkUpdate();
        },
        Qt::QueuedConnection);
}

void AppDelegate::checkUpdate() {
    if (!sdkReady_ || steps_.isUpdating()) return;
    steps_.checkUpdate();
}

bool AppDelegate::applicationShouldHandleReopen() {
    checkUpdate();
    return steps_.handleReopen();
}

void AppDelegate::handleHandOver(const QStringList& documents) {
    // Starting the program again from the desktop hands over nothing: the
    // same as the desktop's reopen.
    if (documents.isEmpty()) {
        applicationShouldHandleReopen();
        return;
    }
    steps_.handleDocuments(documents);
}

}  // namespace biz
