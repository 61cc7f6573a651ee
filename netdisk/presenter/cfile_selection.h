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

// Adds or removes the file by the mode; a file that would break a limit is
// not added, and the result names the limit (the total before the count,
// the count before the single file).
int32_t ToggleFileSelection(const std::shared_ptr<zorvel_gen::CFile>& file, int32_t mode);

}  // namespace wan
