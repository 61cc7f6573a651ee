#include "netdisk/presenter/cfile_search_presenter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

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
    std::error_code failed;
    if (path.empty() || !std::filesystem::exists(path, failed)) return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    if (text.empty()) return;
    std::string piece;
    std::stringstream pieces(text);
    while (std::getline(pieces, piece, ',')) {
        if (!piece.empty()) history_.push_back(piece);
    }
    screen_->onLoadHistory();
}

void CFileSearchResultsPresenter::Leave() {
    CancelSearch();
    const std::string path = historyPath();
    if (!path.empty()) {
        std::error_code failed;
        if (history_.empty()) {
            std::filesystem::remove(path, failed);
        } else {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failed);
            std::string joined;
            for (const auto& keyword : history_) joined += (joined.empty() ? "" : ",") + keyword;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << joined;
        }
    }
    screen_.reset();
}

}  // namespace wan
