// A drive search screen: keyword searches of one partition in pages of 50,
// picks into the shared selection, and the keywords searched (newest first,
// no two alike) kept between runs in "history.data" of the user's
// "open_file" cache, joined by ",".
//
// Threads: "main" only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/i_cancel.h"
#include "driver/zorvel_gen/local_cache.h"
#include "netdisk/zorvel_gen/cfile_search.h"

namespace wan {

class CFileServiceImp;

class CFileSearchResultsPresenter : public zorvel_gen::CFileSearchResultUI,
                                    public std::enable_shared_from_this<CFileSearchResultsPresenter> {
public:
    static constexpr int32_t kPageSize = 50;
    static constexpr int64_t kRepeatSeconds = 4;

    explicit CFileSearchResultsPresenter(const std::shared_ptr<zorvel_gen::User>& user);

    int32_t filesCount() override { return static_cast<int32_t>(results_.size()); }
    std::vector<std::shared_ptr<zorvel_gen::CFile>> fileList() override { return results_; }
    bool isSelected(int32_t index) override;
    std::vector<std::string> searchHistory() override { return history_; }
    bool isLoading() override { return loading_; }
    bool hasMore() override { return hasMore_; }
    void SearchByKeyword(const std::string& keyword, const std::vector<std::string>& partitions) override;
    void CancelSearch() override;
    void LoadMore() override;
    void ClearHistory() override;
    void ToggleSelect(int32_t index) override;
    void AddInterface(const std::shared_ptr<zorvel_gen::CFileSearchResultInterface>& screen) override;
    void Leave() override;

private:
    std::string historyPath() const;
    void request(int32_t offset);

    std::shared_ptr<zorvel_gen::CFileSearchResultInterface> screen_;
    std::shared_ptr<CFileServiceImp> service_;
    std::vector<std::shared_ptr<zorvel_gen::CFile>> results_;
    // The service's task of the last page asked for: cancelled when a new
    // search replaces it or the screen leaves, so that it does not hold the
    // drive's queue ahead of the next one.
    std::shared_ptr<zorvel_gen::ICancel> running_;
    // Answers of an older generation are dropped (a cancelled task still
    // answers, with its cancel error, and one may finish as it is cancelled).
    uint64_t generation_ = 0;
    std::vector<std::string> history_;
    std::shared_ptr<zorvel_gen::LocalCache> cache_;
    std::string keyword_;
    std::string partition_;
    int64_t lastSearch_ = 0;
    int32_t loaded_ = 0;
    bool loading_ = false;
    bool hasMore_ = false;
};

}  // namespace wan
