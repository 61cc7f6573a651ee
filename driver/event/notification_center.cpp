#include "driver/event/notification_center.h"

#include <string>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "driver/util/log_line.h"

namespace wan {

const char* const kContactFolderChangedNotification = "ContactFolderChangedNotification";
const char* const kContactNotificationFolderIDKey = "ContactNotificationFolderIDKey";

namespace {

std::mutex& defaultMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<NotificationCenter>& defaultSlot() {
    static auto* slot = new std::shared_ptr<NotificationCenter>();
    return *slot;
}

}  // namespace

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    std::lock_guard<std::mutex> lock(defaultMutex());
    return defaultSlot();
}

void NotificationCenter::setDefaultCenter(const std::shared_ptr<NotificationCenter>& center) {
    std::shared_ptr<NotificationCenter> previous;
    {
        std::lock_guard<std::mutex> lock(defaultMutex());
        previous = std::move(defaultSlot());
        defaultSlot() = center;
    }
    // `previous` goes here, outside the lock.
}

NotificationCenter::Entry NotificationCenter::lookup(const std::string& name, bool create) {
    std::lock_guard<std::mutex> lock(centreLock_);
    // Like a map's subscript: an unknown name gets an entry without a set.
    auto& set = registrations_[name];
    if (!set && create) {
        set = std::make_shared<RegistrationSet>();
        nameLocks_[name] = std::make_unique<std::mutex>();
    }
    Entry entry;
    entry.set = set;
    if (set) entry.lock = nameLocks_[name].get();
    return entry;
}

NotificationCenter::RegistrationPtr NotificationCenter::addObserver(
    const std::string& name, const std::shared_ptr<NotificationObserver>& observer) {
    Entry entry = lookup(name, true);
    auto registration = std::make_shared<NotificationRegistration>(name, nullptr, observer);
    std::lock_guard<std::mutex> lock(*entry.lock);
    entry.set->insert(registration);
    return registration;
}

NotificationCenter::RegistrationPtr NotificationCenter::addObserver(const std::string& name,
                                                                    NotificationRegistration::Handler handler) {
    Entry entry = lookup(name, true);
    auto registration = std::make_shared<NotificationRegistration>(name, std::move(handler), nullptr);
    std::lock_guard<std::mutex> lock(*entry.lock);
    entry.set->insert(registration);
    return registration;
}

void NotificationCenter::removeObserver(const RegistrationPtr& registration) {
    if (!registration) return;
    Entry entry = lookup(registration->name, false);
    if (!entry.set) return;
    std::lock_guard<std::mutex> lock(*entry.lock);
    entry.set->erase(registration);
}

void NotificationCenter::removeObserver(const std::string& name,
                                        const std::shared_ptr<NotificationObserver>& observer) {
    Entry entry = lookup(name, false);
    if (!entry.set) return;
    std::lock_guard<std::mutex> lock(*entry.lock);
    for (auto it = entry.set->begin(); it != entry.set->end(); ++it) {
        if ((*it)->observer == observer) {
            entry.set->erase(it);
            return;
        }
    }
}

void NotificationCenter::postNotification(const std::string& name, const json11::Json::object& userInfo) {
    Entry entry = lookup(name, false);
    if (!entry.set) {
        zorvel::Logger::warning(FormatText("postNotification %s can't find any Registration", LogSafeText(name).c_str()));
        return;
    }
    RegistrationSet snapshot;
    {
        std::lock_guard<std::mutex> lock(*entry.lock);
        snapshot = *entry.set;
    }
    for (const auto& registration : snapshot) {
        if (registration->observer) {
            registration->observer->onNotification(std::make_shared<Notification>(Notification{name, userInfo}));
        } else if (registration->handler) {
            registration->handler(std::make_shared<Notification>(Notification{name, userInfo}));
        }
    }
}

void PostNotification(int64_t contactFolderId) {
    auto center = NotificationCenter::defaultCenter();
    if (!center) return;
    center->postNotification(kContactFolderChangedNotification,
                             json11::Json::object{{kContactNotificationFolderIDKey, std::to_string(contactFolderId)}});
}

}  // namespace wan
