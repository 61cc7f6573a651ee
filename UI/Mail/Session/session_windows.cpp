#include "UI/Mail/Session/session_windows.h"

#include "Biz/Context/dissociate_window_manager.h"
#include "UI/Mail/Session/session_list_actions.h"

namespace kvm {

QString composeWindowKey(quint64 type, const QString& itemId) { return QStringLiteral("%1:%2").arg(type).arg(itemId); }

QString listActionWindowKey(qint32 folderType, const QString& itemId) {
    return QStringLiteral("ListAction:%1:%2").arg(folderType).arg(itemId);
}

QString fixActionWindowKey(const QString& itemId) { return QStringLiteral("FixAction:%1:%2").arg(7).arg(itemId); }

QString mailReadingWindowKey(const QString& itemId, bool showSession) {
    return QStringLiteral("1000:%1:%2").arg(itemId).arg(showSession ? 1 : 0);
}

QString sessionReadingWindowKey(const QString& sessionId) { return QStringLiteral("1001:%1").arg(sessionId); }

void openDetachedWindow(DetachedWindows& windows, const QString& key, const std::function<QObject*()>& make) {
    auto& manager = biz::DissociateWindowManager::shared();
    if (QObject* open = manager.windowControllerWithBizKey(key)) {
        windows.bringToFront(open);
        return;
    }
    QObject* controller = make ? make() : nullptr;
    if (!controller) return;
    windows.showWindow(controller);
    manager.addWindowController(controller, key);
}

// ---- the recorders

RecordedControllers::~RecordedControllers() {
    for (const QPointer<QObject>& made : made_) delete made.data();
}

QObject* RecordedControllers::make(const QString& name) {
    auto* controller = new QObject;
    controller->setObjectName(name);
    made_.push_back(controller);
    return controller;
}

QObject* RecordingComposeWindows::controllerFor(Kind kind, const WANMail& mail) {
    QObject* controller = made_.make(QStringLiteral("%1:%2").arg(static_cast<int>(kind)).arg(mail.itemID()));
    controller->setProperty("composeKind", static_cast<int>(kind));
    controller->setProperty("composeItemId", mail.itemID());
    calls_.push_back({QStringLiteral("open"), kind, mail.itemID()});
    return controller;
}

RecordingComposeWindows::Call RecordingComposeWindows::callOf(const QString& what, QObject* controller) const {
    return {what, static_cast<Kind>(controller ? controller->property("composeKind").toInt() : 0),
            controller ? controller->property("composeItemId").toString() : QString()};
}

void RecordingComposeWindows::showWindow(QObject* controller) {
    calls_.push_back(callOf(QStringLiteral("show"), controller));
}

void RecordingComposeWindows::bringToFront(QObject* controller) {
    calls_.push_back(callOf(QStringLiteral("front"), controller));
}

QObject* RecordingReadingWindows::controllerForSession(const WANSession& session) {
    const QString key = sessionReadingWindowKey(session.sessionID());
    calls_ << QStringLiteral("open:") + key;
    return made_.make(key);
}

QObject* RecordingReadingWindows::controllerForMail(const WANMail& mail, bool showSession) {
    const QString key = mailReadingWindowKey(mail.itemID(), showSession);
    calls_ << QStringLiteral("open:") + key;
    return made_.make(key);
}

void RecordingReadingWindows::showWindow(QObject* controller) {
    calls_ << QStringLiteral("show:") + (controller ? controller->objectName() : QString());
}

void RecordingReadingWindows::bringToFront(QObject* controller) {
    calls_ << QStringLiteral("front:") + (controller ? controller->objectName() : QString());
}

// ---- reading windows

void openSessionReadingWindow(const WANSession& session) {
    if (session.isNull()) return;
    SessionReadingWindows& windows = *sessionActionEnvironment().reading;
    openDetachedWindow(windows, sessionReadingWindowKey(session.sessionID()),
                       [&] { return windows.controllerForSession(session); });
}

void openMailReadingWindow(const WANMail& mail, bool showSession) {
    if (mail.isNull()) return;
    SessionReadingWindows& windows = *sessionActionEnvironment().reading;
    openDetachedWindow(windows, mailReadingWindowKey(mail.itemID(), showSession),
                       [&] { return windows.controllerForMail(mail, showSession); });
}

}  // namespace kvm
