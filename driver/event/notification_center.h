// Named notifications with a JSON object as user information, between the
// kits of the core and, through a forwarding observer, to the user interface.
//
// `postNotification` delivers synchronously on the posting thread to every
// registration of the name. Any thread may register, remove and post: the
// centre lock guards only the lookup of a name, each name has its own lock
// for its set of registrations, and handlers run with no lock held, so a
// handler may register, remove or post (even its own name). A registration
// removed while a post runs may still receive that post; one added during a
// post does not.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

struct Notification {
    std::string name;
    json11::Json::object userInfo;
};

class NotificationObserver {
public:
    virtual ~NotificationObserver() = default;
    virtual void onNotification(const std::shared_ptr<Notification>& notification) = 0;
};

// One registration; the registering party keeps it to remove it later. It
// owns its handler or observer.
class NotificationRegistration : public std::enable_shared_from_this<NotificationRegistration> {
public:
    using Handler = std::function<void(const std::shared_ptr<Notification>&)>;

    NotificationRegistration(std::string name, Handler handler, std::shared_ptr<NotificationObserver> observer)
        : handler(std::move(handler)), observer(std::move(observer)), name(std::move(name)) {}

    const Handler handler;
    const std::shared_ptr<NotificationObserver> observer;
    const std::string name;
};

class NotificationCenter {
public:
    using RegistrationPtr = std::shared_ptr<NotificationRegistration>;

    // The process default (empty until the SDK installs one).
    static std::shared_ptr<NotificationCenter> defaultCenter();
    static void setDefaultCenter(const std::shared_ptr<NotificationCenter>& center);

    // Every call makes a separate registration, which gets every post.
    RegistrationPtr addObserver(const std::string& name, const std::shared_ptr<NotificationObserver>& observer);
    RegistrationPtr addObserver(const std::string& name, NotificationRegistration::Handler handler);
    void removeObserver(const RegistrationPtr& registration);
    // Removes the first registration of the name whose observer is `observer`.
    void removeObserver(const std::string& name, const std::shared_ptr<NotificationObserver>& observer);
    // Each registration receives its own Notification (its own copy of the
    // user information).
    void postNotification(const std::string& name, const json11::Json::object& userInfo);

private:
    using RegistrationSet = std::unordered_set<RegistrationPtr>;

    struct Entry {
        std::shared_ptr<RegistrationSet> set;
        std::mutex* lock = nullptr;
    };
    // Looks the name up under the centre lock; the set is made when `create`.
    Entry lookup(const std::string& name, bool create);

    std::mutex centreLock_;
    std::unordered_map<std::string, std::shared_ptr<RegistrationSet>> registrations_;
    std::unordered_map<std::string, std::unique_ptr<std::mutex>> nameLocks_;
};

// Posts "ContactFolderChangedNotification" through the default centre, with
// "ContactNotificationFolderIDKey" holding the folder id as a string.
void PostNotification(int64_t contactFolderId);

extern const char* const kContactFolderChangedNotification;
extern const char* const kContactNotificationFolderIDKey;

}  // namespace wan
