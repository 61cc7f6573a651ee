// The generated interfaces of a drive search screen.
//
// Threads: "main" only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netdisk/zorvel_gen/cloud_file.h"

namespace zorvel_gen {

class User;

class CFileSearchResultInterface {
public:
    virtual ~CFileSearchResultInterface() = default;
    virtual void onResultsUpdate() = 0;
    virtual void onLoadHistory() = 0;
    virtual void onResultItemUpdate(int32_t index) = 0;
    virtual void onSelectionUpdate(int32_t selectedCount, int32_t result) = 0;
};

class CFileSearchResultUI {
public:
    virtual ~CFileSearchResultUI() = default;
    static std::shared_ptr<CFileSearchResultUI> CreateInstance(const std::shared_ptr<User>& user);

    virtual int32_t filesCount() = 0;
    virtual std::vector<std::shared_ptr<CFile>> fileList() = 0;
    virtual bool isSelected(int32_t index) = 0;
    // Newest first.
    virtual std::vector<std::string> searchHistory() = 0;
    virtual bool isLoading() = 0;
    virtual bool hasMore() = 0;
    // Searches the first partition; the same keyword again within 4 s only
    // refreshes the screen.
    virtual void SearchByKeyword(const std::string& keyword, const std::vector<std::string>& partitions) = 0;
    // Drops the answer of the running search; the flags stay.
    virtual void CancelSearch() = 0;
    virtual void LoadMore() = 0;
    // Empties the history; the stored one follows at `Leave`.
    virtual void ClearHistory() = 0;
    virtual void ToggleSelect(int32_t index) = 0;
    // A new screen loads the stored history when none is in memory.
    virtual void AddInterface(const std::shared_ptr<CFileSearchResultInterface>& screen) = 0;
    // Stores the history and drops the screen.
    virtual void Leave() = 0;
};

}  // namespace zorvel_gen
