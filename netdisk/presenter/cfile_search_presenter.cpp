#include "netdisk/presenter/cfile_search_presenter.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/clock.h"
#include "netdisk/presenter/cfile_selection.h"
#include "netdisk/service/cfile_service_imp.h"
#include "src/skeleton/user/user.h"

namespace zorvel_gen {

std::shared_ptr<CFileSearchResultUI> CFileSearchResultUI::CreateInstance(const std::shared_ptr<User>& user) {
    return std::make_shared<wan::CFileSearchResultsPresenter>(user);
}

}  // namespace zorvel_gen

namespace wan {

namespace {
constexpr const char* kSearchHistoryKey = "open_file_search";
constexpr const char* kSearchHistoryFile = "history.data";

std::shared_ptr<zorvel_gen::PlatformFileManager> searchFileManager() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
}
}  // namespace

CFileSearchResultsPresenter::CFileSearchResultsPresenter(const std::shared_ptr<zorvel_gen::User>& user)
    : service_(std::dynamic_pointer_cast<CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user))),
      cache_(user ? user->localCache("open_file") : nullptr) {}

bool CFileSearchResultsPresenter::isSelected(int32_t index) {
    if (index < 0 || index >= filesCount()) return false;
    const auto& file = results_[static_cast<size_t>(index)];
    const std::string id = file->fileId();
    return !id.empty() && CFileSelection::Shared().files.count(file->partition() + id) != 0;
}

void CFileSearchResultsPresenter::SearchByKeyword(const std::string& keyword,
                                                  const std::vector<std::string>& partitions) {
    if (partitions.empty() || keyword.empty()) return;
    const int64_t now = NowSeconds();
    if (keyword == keyword_ && now - lastSearch_ < kRepeatSeconds) {
        if (screen_) screen_->onResultsUpdate();
        return;
    }
    CancelSearch();
    loading_ = false;
    hasMore_ = false;
    loaded_ = 0;
    results_.clear();
    history_.erase(std::remove(history_.begin(), history_.end(), keyword), history_.end());
    history_.insert(history_.begin(), keyword);
    partition_ = partitions.front();
    keyword_ = keyword;
    loading_ = true;
    lastSearch_ = now;
    request(0);
}

void CFileSearchResultsPresenter::CancelSearch() {
    ++generation_;
    if (auto running = std::exchange(running_, nullptr)) running->cancel();
}

void CFileSearchResultsPresenter::LoadMore() {
    if (loading_) return;
    loading_ = true;
    request(loaded_);
}

void CFileSearchResultsPresenter::request(int32_t offset) {
    if (!service_) return;
    std::weak_ptr<CFileSearchResultsPresenter> weak = weak_from_this();
    const uint64_t generation = generation_;
    running_ = service_->SearchFiles(
        partition_, keyword_, offset, kPageSize,
        [weak, generation](const CFileServiceImp::Rows& rows, int64_t, const auto&, const auto&) {
            auto self = weak.lock();
            if (!self || generation != self->generation_ || !self->service_) return;
            self->loaded_ += static_cast<int32_t>(rows.size());
            self->loading_ = false;
            self->hasMore_ = rows.size() == static_cast<size_t>(kPageSize);
            for (const auto& row : rows) self->results_.push_back(self->service_->FileOf(row));
            if (self->screen_) self->screen_->onResultsUpdate();
        });
}

void CFileSearchResultsPresenter::ClearHistory() {
    history_.clear();
    if (screen_) screen_->onLoadHistory();
}

void CFileSearchResultsPresenter::ToggleSelect(int32_t index) {
    if (index < 0 || index >= filesCount()) return;
    const int32_t result = ToggleFileSelection(results_[static_cast<size_t>(index)], CFileSelection::kToggle);
    if (!screen_) return;
    if (result == CFileSelection::kDone) screen_->onResultItemUpdate(index);
    screen_->onSelectionUpdate(static_cast<int32_t>(CFileSelection::Shared().files.size()), result);
}

std::string CFileSearchResultsPresenter::historyPath() const {
    return cache_ ? cache_->GetCachePath(kSearchHistoryKey, kSearchHistoryFile) : std::string();
}

void CFileSearchResultsPresenter::AddInterface(const std::shared_ptr<zorvel_gen::CFileSearchResultInterface>& screen) {
    if (screen == screen_) return;
    screen_ = screen;
    if (!screen_) return;
    if (!history_.empty()) return screen_->onLoadHistory();
    const std::string path = historyPath();
    auto files = searchFileManager();
    if (path.empty() || !files || !files->IsFileExist(path)) return;
    char* buffer = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(path, &buffer);
    const std::unique_ptr<char[]> owned(buffer);
    if (length <= 0 || !buffer) return;
    history_ = zorvel::StringUtils::string_split(std::string(buffer, static_cast<size_t>(length)), ",");
    screen_->onLoadHistory();
}

void CFileSearchResultsPresenter::Leave() {
    CancelSearch();
    const std::string path = historyPath();
    auto files = searchFileManager();
    if (!path.empty() && files) {
        if (history_.empty()) {
            if (files->IsFileExist(path)) files->DeleteTheFile(path);
        } else {
            // Replaced whole, private to the user (the keywords are theirs),
            // and never left half written.
            files->MakeDir(zorvel::FileUtils::fileDirFromFilePath(path));
            const std::string joined = zorvel::StringUtils::componentsJoinedByString(history_, ",");
            zorvel::FileUtils::writeFile(joined.data(), static_cast<int64_t>(joined.size()), path);
        }
    }
    screen_.reset();
}

}  // namespace wan
