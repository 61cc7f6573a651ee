/*
 * Builds notification lines and queues them per account in the service state, each helper doing
 * its state access inside one ServiceState::with call. The account selects the queue, while the
 * master address only goes into the notification's text.
 */
#include "tests/service/push_state.h"

#include "tests/service/reply.h"
#include "tests/service/service_state.h"

namespace quenrak::testservice::push {

void queueLine(ServiceState& state, const std::string& account, const std::string& line) {
    state.with([&](StateData& data) { data.push.pendingLines[account].push_back(line); });
}

nlohmann::json folderChange(const std::string& master, const std::string& folderId, int folderType, int dataType) {
    return {{"type", "800"},
            {"email", master},
            {"data",
             {{"folders",
               nlohmann::json::array(
                   {{{"folderId", folderId}, {"folderType", std::to_string(folderType)}, {"dataType", dataType}}})}}}};
}

nlohmann::json notification(int type, const std::string& master) {
    return {{"type", std::to_string(type)}, {"email", master}};
}

void changeFolder(ServiceState& state, const std::string& account, const std::string& master,
                  const std::string& folderId, int folderType, const std::string& itemId, nlohmann::json item) {
    // The line is made before the lock is taken; the item and its notification then change under
    // one lock, so no other user of the state sees one without the other.
    const std::string line = dumpJson(folderChange(master, folderId, folderType));
    state.with([&](StateData& data) {
        data.items.put(account, folderId, itemId, std::move(item));
        data.push.pendingLines[account].push_back(line);
    });
}

int openStreams(ServiceState& state, const std::string& account) {
    return state.with([&](const StateData& data) {
        // Looks up with find because data is const here; an account without an entry counts as 0.
        const auto found = data.push.openStreams.find(account);
        return found == data.push.openStreams.end() ? 0 : found->second;
    });
}

}  // namespace quenrak::testservice::push
