// Stand-ins for the parts the auto syncer drives: a push connection that
// records what it is asked, a folder sync that records each call and lets
// the test answer it, and business modules with fixed answers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/mail_common/push/auto_syncer.h"
#include "src/mail_common/push/subscribe_folder.h"
#include "src/mail_common/sync/sync_params.h"
#include "src/mail_common/sync/sync_service_v1.h"

namespace pushtest {

class RecordingPushService : public wan::IPushService {
public:
    void SetSubscribeFolders(const std::vector<std::shared_ptr<wan::ISerializable>>& f) override {
        calls.push_back("SetSubscribeFolders");
        folders = f;
    }
    void Disconnect() override { calls.push_back("Disconnect"); }
    void Connect() override { calls.push_back("Connect"); }
    void SetProcessor(const std::weak_ptr<wan::IPushServiceProcessor>& p) override {
        calls.push_back("SetProcessor");
        processor = p;
    }
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<wan::ISerializable>> folders;
    std::weak_ptr<wan::IPushServiceProcessor> processor;
};

class FixedParent : public wan::IAsSyncV1Parent {
public:
    FixedParent(std::string id, std::string key) : id_(std::move(id)), key_(std::move(key)) {}
    std::string SyncKey() override { return key_; }
    std::string FolderId() override { return id_; }
    std::string OldestItemId() override { return ""; }
    int32_t FolderType() override { return 1; }
    bool HasMore() override { return false; }
    void OnSyncPointV1Update(const std::shared_ptr<wan::SyncV1Result>&, const std::shared_ptr<wan::SyncContext>&) override {}

private:
    const std::string id_;
    const std::string key_;
};

// Records each push-driven sync; the test answers it through `report`.
class RecordingSync : public wan::SyncServiceV1 {
public:
    struct Call {
        std::vector<std::string> folderIds;
        int32_t filterType = -1;
        std::string typeName;
        int32_t windowSize = 0;
        wan::SyncCallback callback;
    };

    RecordingSync() : wan::SyncServiceV1("fake") {}
    std::shared_ptr<zorvel_gen::ICancel> SyncItemsInParents(const ParentList& parents, int32_t filterType,
                                                            const std::string& typeName,
                                                            const wan::SyncCallback& callback, int32_t windowSize,
                                                            int32_t) override {
        Call call{{}, filterType, typeName, windowSize, callback};
        for (const auto& parent : parents) call.folderIds.push_back(parent->FolderId());
        calls.push_back(call);
        return nullptr;
    }
    // Answers call `index` once, as a final report.
    void report(size_t index, bool success = true, wan::SyncEntityList entities = {}) {
        calls.at(index).callback(success, 0, "", entities, false);
    }
    std::vector<Call> calls;
};

class FakeBiz : public wan::IAutoSyncBiz {
public:
    FakeBiz(std::string name, std::vector<int32_t> types, std::vector<std::pair<std::string, int32_t>> subscribed)
        : name_(std::move(name)), types_(std::move(types)), subscribed_(std::move(subscribed)) {}

    const std::string& BizName() override { return name_; }
    std::vector<std::shared_ptr<wan::ISerializable>> GetShouldPushFolders(const std::string&) override {
        std::vector<std::shared_ptr<wan::ISerializable>> records;
        for (const auto& [id, type] : subscribed_) records.push_back(std::make_shared<wan::SubscribeFolder>(id, type));
        return records;
    }
    wan::SyncParentList GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& folders,
                                                        const std::string& email) override {
        askedFor.push_back(email);
        wan::SyncParentList parents;
        for (const auto& folder : folders) {
            const std::string id = folder["folderId"].string_value();
            if (const auto found = ownFolders.find(id); found != ownFolders.end()) {
                parents.push_back(std::make_shared<FixedParent>(id, found->second));
            }
        }
        return parents;
    }
    wan::SyncParentList GetPushableParents(const std::string&) override {
        wan::SyncParentList parents;
        for (const auto& [id, key] : pushable) parents.push_back(std::make_shared<FixedParent>(id, key));
        return parents;
    }
    void OnPushSyncComplete(const wan::SyncEntityList& entities, const std::string&, bool firstSync) override {
        completions.push_back({entities.size(), firstSync});
    }
    std::shared_ptr<wan::PushPayloadHandler> GetPushPayloadHandler() override { return handler; }
    std::vector<int32_t> GetPushTypes() override { return types_; }
    void HandleOtherPushType(int32_t type, const std::shared_ptr<wan::User>& user) override {
        otherTypes.push_back({type, user != nullptr});
    }

    // Folder id -> sync key of the parents this module makes.
    std::map<std::string, std::string> ownFolders;
    std::map<std::string, std::string> pushable;
    std::shared_ptr<wan::PushPayloadHandler> handler;
    std::vector<std::string> askedFor;
    std::vector<std::pair<size_t, bool>> completions;
    std::vector<std::pair<int32_t, bool>> otherTypes;

private:
    const std::string name_;
    const std::vector<int32_t> types_;
    const std::vector<std::pair<std::string, int32_t>> subscribed_;
};

}  // namespace pushtest
