#include "netdisk/presenter/cfile_selection.h"

#include "netdisk/queue/cfile_message_queue.h"

namespace wan {

CFileSelection& CFileSelection::Shared() {
    AssertDriveQueueOnMain();
    static auto* selection = new CFileSelection();
    return *selection;
}

int32_t ToggleFileSelection(const std::shared_ptr<zorvel_gen::CFile>& file, int32_t mode) {
    auto& selection = CFileSelection::Shared();
    if (!file) return CFileSelection::kDone;
    const std::string partition = file->partition();
    const std::string id = file->fileId();
    const std::string pathKey = partition + file->path();
    auto found = id.empty() ? selection.files.end() : selection.files.find(partition + id);
    if (found == selection.files.end()) found = selection.files.find(pathKey);
    if (found != selection.files.end()) {
        if (mode != CFileSelection::kSelectOnly) selection.files.erase(found);
        return CFileSelection::kDone;
    }
    const int64_t size = file->size();
    int32_t result = CFileSelection::kDone;
    if (selection.fileSizeLimit >= 1 && size > selection.fileSizeLimit) result = CFileSelection::kFileSizeLimit;
    if (selection.countLimit > 0 && selection.files.size() == static_cast<size_t>(selection.countLimit))
        result = CFileSelection::kCountLimit;
    if (selection.totalSizeLimit > 0) {
        int64_t total = size;
        for (const auto& [key, selected] : selection.files) total += selected ? selected->size() : 0;
        if (total >= selection.totalSizeLimit) result = CFileSelection::kTotalSizeLimit;
    }
    if (mode == CFileSelection::kDeselectOnly || result != CFileSelection::kDone) return result;
    selection.files.emplace(id.empty() ? pathKey : partition + id, file);
    return CFileSelection::kDone;
}

void ClearFileSelection() { CFileSelection::Shared() = CFileSelection(); }

void SetFileSelectionLimits(int32_t maxCount, int64_t maxSize, int64_t fileSize) {
    auto& selection = CFileSelection::Shared();
    selection.countLimit = maxCount;
    selection.totalSizeLimit = maxSize;
    selection.fileSizeLimit = fileSize;
}

}  // namespace wan
