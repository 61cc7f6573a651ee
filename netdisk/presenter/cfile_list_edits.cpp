// The changing operations of a folder view: edit mode, the selection,
// uploads and new folders in the shown folder, and the batch move, copy and
// delete of the selection, each reported to the attached screen.
#include "netdisk/entity/cfile.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/presenter/cfile_list_presenter.h"
#include "netdisk/presenter/cfile_localization.h"
#include "netdisk/presenter/cfile_selection.h"
#include "netdisk/service/cfile_service_imp.h"
#include "open_file.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kEditsCommonDomain = "ZorvelSDKCommon";
constexpr int64_t kEditsFirstDriveCode = 1000;

class EditsUpdateCallback final : public zorvel_gen::CFileUpdateCallback {
public:
    using Function = std::function<void(const std::shared_ptr<zorvel_gen::CFile>&, bool)>;
    explicit EditsUpdateCallback(Function function) : function_(std::move(function)) {}
    void call(const std::shared_ptr<zorvel_gen::CFile>& file, bool finished) override { function_(file, finished); }

private:
    Function function_;
};

// Whether the service knows the file yet: a drive entity without an item id
// answers its row id as its id.
bool editsHasServerId(const std::shared_ptr<zorvel_gen::CFile>& file) {
    if (auto entity = std::dynamic_pointer_cast<CFile>(file)) return entity->row() && !entity->row()->itemId().empty();
    return !file->fileId().empty();
}

std::vector<std::shared_ptr<MutableOpenFile>> editsRowsOf(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) {
    std::vector<std::shared_ptr<MutableOpenFile>> rows;
    for (const auto& file : files) {
        auto entity = std::dynamic_pointer_cast<CFile>(file);
        if (auto row = entity ? entity->mutableOpenFile() : nullptr) rows.push_back(std::move(row));
    }
    return rows;
}

std::shared_ptr<CFileLocalization> editsLanguageTable() {
    auto context = SDKContext::sharedInstance();
    return GetCFileLocalization(context ? context->GetConfigValue(kConfigLanguage) : std::string());
}

}  // namespace

std::string CFileListPresenter::BuildFailureText(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) {
    const auto table = editsLanguageTable();
    std::string text;
    bool first = true;
    for (const auto& file : files) {
        auto error = file ? file->lastError() : nullptr;
        if (!error || error->error_code() == 0) continue;
        if (!first) text += "\n";
        first = false;
        const std::string known = table ? CFileLocalizedText(table, error->error_code()) : std::string();
        text += file->name() + " error:" + (known.empty() ? "code(" + std::to_string(error->error_code()) + ")" : known);
    }
    return text;
}

void CFileListPresenter::BeginEdit() {
    if (isEditing_) return;
    isEditing_ = true;
    if (screen_) screen_->onListUpdate();
}

void CFileListPresenter::EndEdit() {
    ClearSelects();
    if (!isEditing_) return;
    isEditing_ = false;
    if (screen_) screen_->onListUpdate();
}

void CFileListPresenter::SetSelectConfig(int32_t maxCount, int64_t maxSize, int64_t fileSize) {
    SetFileSelectionLimits(maxCount, maxSize, fileSize);
}

void CFileListPresenter::ToggleAllSelect() { ToggleAllFilesSelection(files_, screen_.get()); }

void CFileListPresenter::ToggleSelectIndex(int32_t index, int32_t group) {
    ToggleOneFileSelection(at(index, group), index, group, screen_.get());
}

void CFileListPresenter::ClearSelects() {
    auto& selection = CFileSelection::Shared();
    selection.allSelected = false;
    selection.files.clear();
}

void CFileListPresenter::AddFiles(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) {
    if (!service_) return;
    std::weak_ptr<CFileListPresenter> weak = weak_from_this();
    auto callback = std::make_shared<EditsUpdateCallback>([weak](const auto& file, bool finished) {
        if (auto self = weak.lock()) self->onUpload(file, finished);
    });
    service_->SyncFiles(CFileServiceImp::Files(files.rbegin(), files.rend()), callback);
}

void CFileListPresenter::onUpload(const std::shared_ptr<zorvel_gen::CFile>& file, bool finished) {
    if (!file) return;
    const std::string id = file->fileId();
    auto found = id.empty() ? keyIndex_.end() : keyIndex_.find(file->partition() + id);
    if (found == keyIndex_.end()) found = keyIndex_.find(file->partition() + file->path());
    if (found == keyIndex_.end()) return;
    const auto [row, group] = found->second;
    const size_t position = static_cast<size_t>(groupOffsets_.at(group)) + static_cast<size_t>(row);
    if (position < files_.size()) files_[position] = file;
    const bool known = editsHasServerId(file);
    if (finished || known) uploadProgress_.erase(file->name());
    if (finished) {
        auto error = file->lastError();
        if (error && file->syncProgress() == 100 && screen_) {
            const int64_t code = error->error_code();
            if (code >= kEditsFirstDriveCode) {
                screen_->onActionFailure(BuildFailureText({file}), code, CFileError::kDomain);
            } else {
                screen_->onActionFailure("", code, kEditsCommonDomain);
            }
        }
    } else if (!known) {
        uploadProgress_[file->name()] = file->syncProgress();
    }
    if (screen_) screen_->onListItemUpdate(row, group);
}

void CFileListPresenter::AddFilesFromAsset(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) {
    if (!service_) return;
    std::vector<std::shared_ptr<zorvel_gen::CFile>> files;
    for (const auto& asset : assets) {
        if (!asset) continue;
        auto file = service_->CreateFile(filter_.partition, filter_.path, asset->resourceName(), filter_.mimeType);
        if (!file) continue;
        file->AssignAsset(asset);
        files.push_back(std::move(file));
    }
    if (!files.empty()) AddFiles(files);
}

void CFileListPresenter::MakeDir(const std::string& name) {
    if (!service_) return;
    auto folder = service_->CreateDir(filter_.partition, filter_.path, name, filter_.mimeType);
    if (!folder) return;
    std::weak_ptr<CFileListPresenter> weak = weak_from_this();
    auto callback = std::make_shared<EditsUpdateCallback>([weak](const auto& file, bool finished) {
        auto self = weak.lock();
        if (!finished || !self || !file || !self->screen_) return;
        if (auto error = file->lastError()) {
            self->screen_->onActionFailure(BuildFailureText({file}), error->error_code(), error->domain());
        }
    });
    service_->SyncFiles({folder}, callback);
}

void CFileListPresenter::MoveSelected(const std::string& destPath, const std::string& destPartition) {
    moveOrCopy(destPath, destPartition, false);
}

void CFileListPresenter::CopySelected(const std::string& destPath, const std::string& destPartition) {
    moveOrCopy(destPath, destPartition, true);
}

void CFileListPresenter::moveOrCopy(const std::string& destPath, const std::string& destPartition, bool copy) {
    const auto selected = selectedFileList();
    if (!selected.empty() && service_) {
        std::weak_ptr<CFileListPresenter> weak = weak_from_this();
        service_->MoveFiles(editsRowsOf(selected), destPath, destPartition, copy,
                            [weak, copy](const CFileServiceImp::Rows& rows, int64_t code, const std::string& message,
                                         const std::string& domain) {
                                auto self = weak.lock();
                                if (!self || !self->screen_ || !self->service_) return;
                                std::vector<std::shared_ptr<zorvel_gen::CFile>> files;
                                for (const auto& row : rows) files.push_back(self->service_->FileOf(row));
                                if (code <= 0) return self->screen_->onActionSuccess(copy ? "Copy" : "Move", files);
                                self->reportActionFailure(files, code, message, domain);
                            });
    }
    EndEdit();
}

void CFileListPresenter::DeleteSelected() {
    const auto selected = selectedFileList();
    if (!selected.empty() && service_) {
        std::weak_ptr<CFileListPresenter> weak = weak_from_this();
        service_->DeleteFiles(editsRowsOf(selected), [weak](const CFileServiceImp::Rows& rows, int64_t, const auto&,
                                                            const auto&) {
            auto self = weak.lock();
            if (!self || !self->screen_ || !self->service_) return;
            std::vector<std::shared_ptr<zorvel_gen::CFile>> files;
            bool failed = false;
            for (const auto& row : rows) {
                files.push_back(self->service_->FileOf(row));
                auto error = files.back()->lastError();
                failed = failed || (error && error->error_code() >= 1);
            }
            if (failed) return self->screen_->onBatchActionFailure(files);
            self->screen_->onActionSuccess("Delete", files);
        });
    }
    EndEdit();
}

void CFileListPresenter::reportActionFailure(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files,
                                             int64_t code, const std::string& message, const std::string& domain) {
    if (domain == CFileError::kDomain) {
        const std::string text =
            files.empty() ? CFileLocalizedText(editsLanguageTable(), code) : BuildFailureText(files);
        if (!text.empty()) return screen_->onActionFailure(text, code, domain);
    }
    screen_->onActionFailure(message, code, domain);
}

}  // namespace wan
