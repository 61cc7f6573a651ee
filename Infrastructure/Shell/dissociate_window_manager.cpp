/*
 * Tracks separately opened windows in a plain list of pointers, watching each through an event
 * filter. An entry leaves the list when its window closes, when the object is destroyed elsewhere,
 * or when all are closed together, so lookups by key meet only live objects.
 */
#include "Infrastructure/Shell/dissociate_window_manager.h"

#include <QEvent>
#include <QMetaObject>
#include <QVariant>
#include <utility>
#include <algorithm>

namespace biz {

namespace {

constexpr char kBizKey[] = "bizKey";

}  // namespace

DissociateWindowManager& DissociateWindowManager::shared() {
    // Never deleted, so it outlasts the controllers whose signals and events reach it, even at
    // exit.
    static DissociateWindowManager* const manager = new DissociateWindowManager;
    return *manager;
}

void DissociateWindowManager::addWindowController(QObject* controller) {
    // A second registration would connect the destroyed signal twice.
    if (!controller || std::find(controllers_.begin(), controllers_.end(), controller) != controllers_.end()) return;
    controllers_.push_back(controller);
    controller->installEventFilter(this);
    // Covers a controller deleted without a close event; its pointer would otherwise dangle in the
    // list.
    connect(controller, &QObject::destroyed, this, [this, controller] {
        controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), controller), controllers_.end());
    });
}

void DissociateWindowManager::addWindowController(QObject* controller, const QString& bizKey) {
    // Set before the duplicate check, so adding a known controller again with another key changes
    // its key.
    if (controller && !bizKey.isEmpty()) controller->setProperty(kBizKey, bizKey);
    addWindowController(controller);
}

QObject* DissociateWindowManager::windowControllerWithBizKey(const QString& bizKey) const {
    if (bizKey.isEmpty()) return nullptr;
    for (QObject* controller : controllers_) {
        const QString key = controller->property(kBizKey).toString();
        if (!key.isEmpty() && key == bizKey) return controller;
    }
    return nullptr;
}

void DissociateWindowManager::closeAll() {
    // Emptying the list first means that anything hiding sets off cannot alter the vector being
    // walked.
    const std::vector<QObject*> open = std::exchange(controllers_, {});
    for (QObject* controller : open) {
        controller->removeEventFilter(this);
        // A window goes out of sight at once (this layer does not link the
        // widgets: hide is one of their slots).
        if (controller->isWidgetType()) QMetaObject::invokeMethod(controller, "hide", Qt::DirectConnection);
        controller->deleteLater();
    }
}

bool DissociateWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        const auto found = std::find(controllers_.begin(), controllers_.end(), watched);
        if (found != controllers_.end()) {
            controllers_.erase(found);
            watched->removeEventFilter(this);
            // Deletion waits for the event loop, since the close event is still being delivered to
            // this object.
            watched->deleteLater();
        }
    }
    // False lets the event go on to the window's own handling.
    return false;
}

}  // namespace biz
