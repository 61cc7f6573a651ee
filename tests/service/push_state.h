// The service's push-side state: the notification lines waiting for each
// account's open subscription, the push settings kept per device, and the
// device token bound to each account.
//
// Lives in the service state (ServiceState::with guards it). The helpers
// below take the state and lock it themselves.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

class ServiceState;

struct PushFolderSetting {
    std::string folderId;
    // The service's folder type.
    int folderType = 0;
    bool shouldPush = false;
};

// What one device asked to be pushed. Booleans and numbers are answered as
// texts, as the service does.
struct PushDeviceSettings {
    bool enablePush = false;
    bool enablePushDnd = false;
    bool showBadge = true;
    // In the service's reference zone (UTC+8).
    int64_t dndStartTime = 0;
    int64_t dndDuration = 0;
    int timeZone = 0;
    // Whether DND values were ever given (a device that never sent them is
    // answered without them).
    bool hasDnd = false;
    std::vector<PushFolderSetting> folders;
};

struct DeviceTokenBinding {
    std::string bound;
    // The token the last bind named as the one it replaces.
    std::string previous;
};

struct PushState {
    // Account -> lines not yet written to its subscription, in order.
    std::map<std::string, std::deque<std::string>> pendingLines;
    // Account -> how many subscriptions of it are open now.
    std::map<std::string, int> openStreams;
    // Device id (the request's "deviceid") -> its settings.
    std::map<std::string, PushDeviceSettings> devices;
    // Account -> its bound token.
    std::map<std::string, DeviceTokenBinding> tokens;
};

namespace push {

// Queues one notification line for the account's subscription: written to
// the open stream within a few milliseconds, or to the next one.
void queueLine(ServiceState& state, const std::string& account, const std::string& line);
// A type-800 notification naming one folder: {"type": "800", "email":
// master, "data": {"folders": [{"folderId", "folderType" (as text),
// "dataType"}]}}.
nlohmann::json folderChange(const std::string& master, const std::string& folderId, int folderType,
                            int dataType = 1);
// The notification of another type: {"type": type as text, "email": master}.
nlohmann::json notification(int type, const std::string& master);
// Changes one item of a folder in the service's item store and, in the same
// step, queues the type-800 notification naming that folder for the
// account, as the service does when a folder changes.
void changeFolder(ServiceState& state, const std::string& account, const std::string& master,
                  const std::string& folderId, int folderType, const std::string& itemId, nlohmann::json item);
// How many subscriptions of the account are open.
int openStreams(ServiceState& state, const std::string& account);

}  // namespace push

}  // namespace quenrak::testservice
