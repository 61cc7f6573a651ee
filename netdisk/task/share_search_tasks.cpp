#include "netdisk/task/share_search_tasks.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/util/pinyin.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/path/cfile_rows.h"
#include "netdisk/requests/cfile_requests.h"
#include "netdisk/task/drive_task_support.h"
#include "open_file.h"

namespace wan {

namespace {

constexpr const char* kSharedRowCondition = "partition = ? and itemId = ?";

template <class Task>
void failDriveTask(const std::weak_ptr<Task>& weak, const std::shared_ptr<ApiBaseResponse>& response) {
    if (auto self = weak.lock()) {
        self->complete(
            MakeCFileAnswerError(response ? response->resultCode : -999, response ? response->resultMsg : "", false));
    }
}

std::shared_ptr<MutableOpenFile> storedRow(const std::shared_ptr<gem::Connection>& c, const std::string& partition,
                                           const std::string& itemId) {
    auto query = OpenFile::queryWithCondition(kSharedRowCondition, c, true);
    if (!query) return nullptr;
    query->bind(partition);
    query->bind(itemId);
    return query->next() ? OpenFile::objectFromQuery(query, 0, true)->mutableCopy() : nullptr;
}

}  // namespace

std::shared_ptr<NetDiskShareObject> NetDiskShareObject::FromJson(const json11::Json& json) {
    return std::make_shared<NetDiskShareObject>(json["itemId"].string_value());
}

void NetDiskShareObject::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("itemId", itemId);
}

json11::Json NetDiskShareObject::ToJson() const { return json11::Json::object{{"itemId", itemId}}; }

std::shared_ptr<ShareObjectUnion> ShareObjectUnion::FromJson(const json11::Json& json) {
    const auto& object = json["netDiskShareObject"];
    return std::make_shared<ShareObjectUnion>(object.is_object() ? NetDiskShareObject::FromJson(object) : nullptr);
}

void ShareObjectUnion::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (netDiskShareObject) serializer->setObject("netDiskShareObject", netDiskShareObject);
}

json11::Json ShareObjectUnion::ToJson() const {
    json11::Json::object out;
    if (netDiskShareObject) out["netDiskShareObject"] = netDiskShareObject->ToJson();
    return out;
}

void ShareToInfo::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("emailAddr", emailAddr);
    if (!aclInfo.empty()) serializer->setString("aclInfo", aclInfo);
}

ShareUpdateTask::ShareUpdateTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                 std::vector<std::string> users, std::string itemId, std::string accessTarget,
                                 int32_t mtType, bool cancel)
    : BizBaseTask(std::move(context), std::move(account)),
      itemId_(std::move(itemId)),
      accessTarget_(std::move(accessTarget)),
      mtType_(mtType),
      users_(std::move(users)),
      cancel_(cancel) {}

void ShareUpdateTask::process() {
    auto object = std::make_shared<ShareObjectUnion>(std::make_shared<NetDiskShareObject>(itemId_));
    auto user = std::make_shared<MtUser>("", MtTypeName(mtType_));
    std::shared_ptr<ApiBaseRequest> request;
    if (cancel_) {
        request = std::make_shared<ApiCancelShareToRequest>(accessTarget_, object, users_, user);
    } else {
        std::vector<std::shared_ptr<ISerializable>> targets;
        for (const auto& email : users_) targets.push_back(std::make_shared<ShareToInfo>(email, ""));
        request = std::make_shared<ApiAppendShareToRequest>(accessTarget_, object, targets, user);
    }
    std::weak_ptr<ShareUpdateTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->UpdateTagForFile(!self->cancel_);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) { failDriveTask(weak, response); };
    sendRequest(request);
}

void ShareUpdateTask::UpdateTagForFile(bool shared) {
    std::weak_ptr<ShareUpdateTask> weak = weak_from_this();
    RunDriveWrite(
        GetContext(),
        [weak, shared](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto self = weak.lock();
            if (!self) return;
            // A row never listed is not made here: the listing brings it.
            auto row = storedRow(c, self->accessTarget_, self->itemId_);
            if (!row) return;
            if (shared) {
                row->setTags({kSharedTag});
                row->setShareList(self->users_);
            } else {
                row->setTags({});
                row->setShareList({});
            }
            row->updateObject(c);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->complete(nullptr);
        });
}

SearchFilesTask::SearchFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                 std::string accessTarget, std::string keyword, int32_t offset, int32_t count)
    : BizBaseTask(std::move(context), std::move(account)),
      accessTarget_(std::move(accessTarget)),
      keyword_(std::move(keyword)),
      offset_(offset),
      count_(count) {}

void SearchFilesTask::process() {
    auto request = std::make_shared<ApiSearchFileRequest>(accessTarget_, keyword_, offset_, count_);
    std::weak_ptr<SearchFilesTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiSearchFileResponse>(response);
        auto items = answer ? answer->itemInfos : std::vector<json11::Json>();
        auto database = self->GetContext();
        RunDriveWrite(
            database,
            [weak, items, database](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                auto me = weak.lock();
                if (!me) return;
                me->results.clear();
                for (const auto& item : items) {
                    const std::string itemId = item["itemId"].string_value();
                    auto row = storedRow(c, me->accessTarget_, itemId);
                    const bool isNew = !row;
                    if (isNew) {
                        row = std::make_shared<MutableOpenFile>();
                        const std::string type = item["type"].string_value();
                        row->setPartition(me->accessTarget_);
                        row->setItemId(itemId);
                        row->setType(type);
                        row->setBytesOffset(0);
                        row->setUploadFlag(0);
                        row->setCreatorEmail(item["creator"].string_value());
                        row->setCTime(item["cTime"]["second"].longLong_value());
                        row->setStatus(type == "file" ? 1 : 0);
                    }
                    const std::string name = item["name"].string_value();
                    row->setName(name);
                    std::string pinyin = PinyinOfString(name);
                    zorvel::StringUtils::to_lowercase(pinyin);
                    row->setPinyinName(pinyin);
                    row->setParentItemId(item["parentItemId"].string_value());
                    row->setDir(ParentDirOfNetDiskPath(item["path"].string_value()));
                    row->setSize(item["size"].longLong_value());
                    row->setUTime(item["uTime"]["second"].longLong_value());
                    if (isNew) {
                        row->addToContext(database);
                        row->insertObject(c);
                    }
                    me->results.push_back(row);
                }
            },
            [weak](bool) {
                if (auto me = weak.lock()) me->complete(nullptr);
            });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) { failDriveTask(weak, response); };
    sendRequest(request);
}

}  // namespace wan
