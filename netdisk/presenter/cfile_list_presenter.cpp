#include "netdisk/presenter/cfile_list_presenter.h"

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/platform/platform_imp_holder.h"
#include "gem/sql_query.h"
#include "netdisk/entity/cfile.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/presenter/cfile_selection.h"
#include "netdisk/queue/cfile_message_queue.h"
#include "netdisk/service/cfile_service_imp.h"
#include "netdisk/task/partition_tasks.h"
#include "open_file.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace zorvel_gen {

std::shared_ptr<CFileListUI> CFileListUI::CreateFileList(const std::shared_ptr<User>& user,
                                                         const CFileListFilter& filter) {
    if (!user) return nullptr;
    auto presenter = std::make_shared<wan::CFileListPresenter>(user, filter);
    presenter->Setup();
    return presenter;
}

}  // namespace zorvel_gen

namespace wan {

namespace {

constexpr const char* kListFolderCondition = "partition = ? and dir = ? and name = ? and type = ?";

std::shared_ptr<gem::Context> userDatabase(const std::string& email) {
    auto context = SDKContext::sharedInstance();
    return context && !email.empty() ? context->GetContext(email) : nullptr;
}

std::string sortTermsOf(const std::string& orderby) { return "uploadFlag:0," + orderby; }

}  // namespace

CFileListPresenter::CFileListPresenter(std::shared_ptr<zorvel_gen::User> user,
                                       const zorvel_gen::CFileListFilter& filter)
    : service_(std::dynamic_pointer_cast<CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user))),
      user_(std::move(user)),
      filter_(filter),
      tagMode_(!filter.tag.empty()) {
    email_ = user_ ? user_->email() : std::string();
    reorderQueue_ = FindOrCreateDriveQueue<std::string>(kQueueOpenFileReorder);
}

CFileListPresenter::~CFileListPresenter() {
    if (model_) {
        if (auto database = userDatabase(email_)) database->removeChangeResponder(model_->engine());
    }
}

std::string CFileListPresenter::KeyOf(const std::shared_ptr<zorvel_gen::CFile>& file) {
    if (!file) return "";
    const std::string id = file->fileId();
    return file->partition() + (id.empty() ? file->path() : id);
}

std::string CFileListPresenter::ConditionOf(const zorvel_gen::CFileListFilter& filter) {
    std::string condition =
        "partition = ? and itemId <> '/#user/' and itemId <> '/#user/fromshare/' and mimeType = ?";
    // A tag is matched as its quoted element of the tags' JSON text, so that
    // "10" does not find the files tagged "100".
    condition += filter.tag.empty() ? " and dir = ?" : " and instr(CAST(tags AS TEXT), ?) > 0";
    if (filter.excludeLocal) condition += " and uploadFlag = 0";
    if (filter.isOnlyDir) condition += " and type = 'dir'";
    return condition;
}

void CFileListPresenter::Setup() {
    path_ = NormalizeNetDiskDirPath(filter_.path);
    reachability_ = zorvel_gen::NetworkTools::networkReachability();
    if (reachability_) reachability_->addObserver(shared_from_this());
    if (!model_) {
        model_ = makeModel();
        getFolder(path_);
    }
    if (reorderQueue_) reorderQueue_->Subscribe(kTopicFileListReorder, weak_from_this());
    if (!service_) return;
    std::weak_ptr<CFileListPresenter> weak = weak_from_this();
    if (path_ == "/#user/") {
        service_->GetPartitionInfo(filter_.partition,
                                   [weak](const std::shared_ptr<CPartition>& info, const ErrorPtr& error) {
                                       auto self = weak.lock();
                                       if (!self || error || !info) return;
                                       self->partitionInfo_ = info;
                                       if (self->screen_) self->screen_->onPartitionInfoUpdate();
                                   });
    }
    service_->GetPartitionPermission(filter_.partition, [weak](int64_t mask) {
        auto self = weak.lock();
        if (!self) return;
        self->permission_ = mask;
        if (self->screen_) self->screen_->onPermissionLoad();
    });
}

std::shared_ptr<CFileListPresenter::Model> CFileListPresenter::makeModel() {
    auto database = userDatabase(email_);
    if (!database) return nullptr;
    auto model = std::make_shared<Model>();
    std::weak_ptr<CFileListPresenter> weak = weak_from_this();
    const std::string partition = filter_.partition;
    const int32_t mimeType = filter_.mimeType;
    const std::string third = tagMode_ ? json11::Json(filter_.tag).dump() : path_;
    auto bind = [weak, partition, mimeType, third, path = path_](const std::shared_ptr<gem::SQLQuery>& query) {
        if (!weak.lock()) {
            query->bind(std::string());
            query->bind(int64_t{0});
            query->bind(path);
            return;
        }
        query->bind(partition);
        query->bind(static_cast<int64_t>(mimeType));
        query->bind(third);
    };
    model->setup(database, ConditionOf(filter_), sortTermsOf(filter_.orderby), "", -1, std::move(bind), nullptr,
                 false, nullptr, acd::ACDVariant(), true);
    model->addDelegate(shared_from_this());
    return model;
}

void CFileListPresenter::getFolder(const std::string& path) {
    auto database = userDatabase(email_);
    if (!database) return;
    std::shared_ptr<OpenFile> row;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto query = OpenFile::queryWithCondition(kListFolderCondition, connection);
        if (!query) return;
        query->bind(filter_.partition);
        query->bind(ParentDirOfNetDiskPath(path));
        query->bind(NameOfNetDiskPath(path));
        query->bind(std::string("dir"));
        if (query->next()) row = OpenFile::objectFromQuery(query, 0, false);
    });
    // The folder keeps the drive's layout whatever the service does with
    // the files it downloads, hence the preserve flag set.
    if (row) folder_ = std::make_shared<CFile>(row, CFileOwner::Of(user_), true);
}

void CFileListPresenter::rebuildFileList() {
    files_.clear();
    keyIndex_.clear();
    groupOffsets_.assign(1, 0);
    previews_.clear();
    if (!model_ || !service_) return;
    const uint32_t sections = model_->numberOfSections();
    for (uint32_t s = 0; s < sections; ++s) {
        const uint32_t rows = model_->numberOfRowsInSection(s);
        for (uint32_t r = 0; r < rows; ++r) {
            auto row = std::dynamic_pointer_cast<OpenFile>(model_->objectAtACDIP(makeACDIP(s, r)).objectValue());
            if (!row) continue;
            auto entity = service_->FileOf(row);
            if (row->itemId().empty()) {
                auto progress = uploadProgress_.find(row->name());
                if (progress != uploadProgress_.end()) entity->setSyncProgress(progress->second);
            }
            std::shared_ptr<zorvel_gen::CFile> file = std::move(entity);
            if (auto preview = file->previewItem()) previews_.push_back(preview);
            keyIndex_[KeyOf(file)] = {static_cast<int32_t>(r), static_cast<int32_t>(s)};
            files_.push_back(std::move(file));
        }
        groupOffsets_.push_back(groupOffsets_.back() + static_cast<int32_t>(rows));
    }
}

void CFileListPresenter::acdModelDidChangeContent(acd::Model* model) {
    if (model != model_.get()) return;
    rebuildFileList();
    if (screen_) screen_->onListUpdate();
}

void CFileListPresenter::acdModelReset(acd::Model* model) { acdModelDidChangeContent(model); }

int32_t CFileListPresenter::filesCount() { return model_ ? static_cast<int32_t>(model_->numberOfObjects()) : 0; }
int32_t CFileListPresenter::groupCount() { return model_ ? static_cast<int32_t>(model_->numberOfSections()) : 0; }
int32_t CFileListPresenter::groupRowCount(int32_t group) {
    return model_ && group >= 0 ? static_cast<int32_t>(model_->numberOfRowsInSection(static_cast<uint32_t>(group)))
                                : 0;
}

std::shared_ptr<zorvel_gen::CFile> CFileListPresenter::at(int32_t index, int32_t group) const {
    if (group < 0 || index < 0 || static_cast<size_t>(group) >= groupOffsets_.size()) return nullptr;
    const size_t position = static_cast<size_t>(groupOffsets_[group]) + static_cast<size_t>(index);
    return position < files_.size() ? files_[position] : nullptr;
}

std::shared_ptr<zorvel_gen::CFile> CFileListPresenter::fileAtIndex(int32_t index, int32_t group) {
    return at(index, group);
}

bool CFileListPresenter::fileSelectedAtIndex(int32_t index, int32_t group) {
    auto file = at(index, group);
    return file && CFileSelection::Shared().files.count(KeyOf(file)) != 0;
}

std::vector<std::shared_ptr<zorvel_gen::CFile>> CFileListPresenter::selectedFileList() {
    std::vector<std::shared_ptr<zorvel_gen::CFile>> out;
    for (const auto& [key, file] : CFileSelection::Shared().files) {
        auto listed = keyIndex_.find(key);
        out.push_back(listed != keyIndex_.end() ? at(listed->second.first, listed->second.second) : file);
    }
    return out;
}

int32_t CFileListPresenter::selectedFileCount() {
    return static_cast<int32_t>(CFileSelection::Shared().files.size());
}

void CFileListPresenter::AddInterface(const std::shared_ptr<zorvel_gen::CFileListInterface>& screen) {
    if (screen != screen_) {
        screen_ = screen;
        if (screen_) Refresh();
    }
    if (screen_ && !files_.empty()) screen_->onListUpdate();
}

void CFileListPresenter::Refresh() {
    if (!service_ || service_->UploadingFilesCount() > 0 || isEditing_ || isRefreshing_) return;
    isRefreshing_ = true;
    std::weak_ptr<CFileListPresenter> weak = weak_from_this();
    auto done = [weak](const CFileServiceImp::Rows& rows, int64_t code, const std::string& message,
                       const std::string& domain) {
        auto self = weak.lock();
        if (!self) return;
        self->isRefreshing_ = false;
        self->hasMore_ = rows.size() == static_cast<size_t>(kServerPage);
        if (self->screen_) self->screen_->onLoadingFinished(false, code, message, domain);
        if (!self->folder_) self->getFolder(self->path_);
    };
    if (tagMode_) {
        service_->QueryFilesInTag(filter_.tag, filter_.partition, filter_.mimeType, 0, std::move(done));
    } else {
        service_->ListFilesInPath(filter_.path, filter_.partition, filter_.mimeType, false, std::move(done));
    }
}

void CFileListPresenter::LoadMore() {
    if (!service_ || service_->UploadingFilesCount() > 0 || isEditing_ || isLoadingMore_ || isRefreshing_) return;
    isLoadingMore_ = true;
    std::weak_ptr<CFileListPresenter> weak = weak_from_this();
    auto done = [weak](const CFileServiceImp::Rows& rows, int64_t code, const std::string& message,
                       const std::string& domain) {
        auto self = weak.lock();
        if (!self) return;
        self->isLoadingMore_ = false;
        self->hasMore_ = !rows.empty();
        if (self->screen_) self->screen_->onLoadingFinished(true, code, message, domain);
    };
    if (tagMode_) {
        service_->QueryFilesInTag(filter_.tag, filter_.partition, filter_.mimeType,
                                  static_cast<int32_t>(files_.size()), std::move(done));
    } else {
        service_->ListFilesInPath(filter_.path, filter_.partition, filter_.mimeType, true, std::move(done));
    }
}

void CFileListPresenter::Leave() {
    if (service_) service_->MarkFilesUploadComplete(files_);
    CFileSelection::Shared().allSelected = false;
    screen_.reset();
    if (reachability_) reachability_->removeObserver(shared_from_this());
    reachability_.reset();
}

void CFileListPresenter::ChangeSortOrder(const std::string& order) {
    if (!reorderQueue_) return;
    auto message = std::make_shared<Message<std::string>>();
    message->topic = kTopicFileListReorder;
    message->email = email_;
    message->data = order;
    reorderQueue_->Post(message);
}

void CFileListPresenter::OnMessage(const std::shared_ptr<Message<std::string>>& message) {
    if (!message || message->data == filter_.orderby || !MessageIsFor(message->email, email_)) return;
    filter_.orderby = message->data;
    if (model_) {
        model_->removeDelegate(shared_from_this());
        if (auto database = userDatabase(email_)) database->removeChangeResponder(model_->engine());
    }
    model_ = makeModel();
}

void CFileListPresenter::onNetworkStatusChanged(zorvel_gen::NetworkStatus status) {
    if (status == zorvel_gen::NetworkStatus::kNotReachable) {
        reachable_ = false;
    } else if (status != zorvel_gen::NetworkStatus::kUnknown) {
        if (!reachable_ && screen_ && service_ && service_->UploadingFilesCount() == 0) screen_->onListDataExpired();
        reachable_ = true;
    }
}

}  // namespace wan
