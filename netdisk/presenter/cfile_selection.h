// The one selection of drive and local files of the process, shared by the
// folder, search and local-file views so that picks survive a change of
// view, with its three limits: how many files, how many bytes in all (the
// total must stay below it) and how many bytes one file may have; 0 or less
// is no limit. A file is keyed by its partition and id, or its partition
// and path while it has no id.
//
// Threads: "main" only (checked in debug builds).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "netdisk/zorvel_gen/cloud_file.h"

namespace wan {

struct CFileSelection {
    enum Mode : int32_t { kToggle = 0, kSelectOnly = 1, kDeselectOnly = 2 };
    enum Result : int32_t { kDone = 0, kCountLimit = 1, kTotalSizeLimit = 2, kFileSizeLimit = 3 };

    std::unordered_map<std::string, std::shared_ptr<zorvel_gen::CFile>> files;
    int32_t countLimit = 0;
    int64_t totalSizeLimit = 0;
    int64_t fileSizeLimit = 0;
    // The views' select-all switch.
    bool allSelected = false;

    // The process's selection.
    static CFileSelection& Shared();
};

// Back to the start: no file, no limit, select-all off. The files picked
// belong to a signed-in user's drive; they go with the user's drive service.
void ClearFileSelection();

// Adds or removes the file by the mode; a file that would break a limit is
// not added, and the result names the limit (the total before the count,
// the count before the single file).
int32_t ToggleFileSelection(const std::shared_ptr<zorvel_gen::CFile>& file, int32_t mode);

// What the views share: their select configuration sets the three limits;
// select-all picks every file of the list, or drops them all when all were
// picked; a row's pick toggles that file. The screen (when there is one)
// hears the list or the row, then the selection's count with the result.
void SetFileSelectionLimits(int32_t maxCount, int64_t maxSize, int64_t fileSize);
template <class Screen>
void ToggleAllFilesSelection(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files, Screen* screen) {
    auto& selection = CFileSelection::Shared();
    const int32_t mode = selection.allSelected ? CFileSelection::kDeselectOnly : CFileSelection::kSelectOnly;
    for (const auto& file : files) ToggleFileSelection(file, mode);
    selection.allSelected = !selection.allSelected;
    if (!screen) return;
    screen->onListUpdate();
    screen->onSelectionUpdate(static_cast<int32_t>(selection.files.size()), 0);
}
template <class Screen>
void ToggleOneFileSelection(const std::shared_ptr<zorvel_gen::CFile>& file, int32_t index, int32_t group,
                            Screen* screen) {
    if (!file) return;
    const int32_t result = ToggleFileSelection(file, CFileSelection::kToggle);
    if (!screen) return;
    if (result == CFileSelection::kDone) screen->onListItemUpdate(index, group);
    screen->onSelectionUpdate(static_cast<int32_t>(CFileSelection::Shared().files.size()), result);
}

}  // namespace wan
