// What the drive's tasks share: one write job on a user's database whose
// outcome comes back to "main" exactly once, and the row lookups they make.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "driver/zorvel_gen/local_cache.h"
#include "gem/connection.h"
#include "gem/context.h"

namespace wan {

class OpenFile;
class MutableOpenFile;

// Runs `job` in one transaction on the write queue of `context`, then
// `after`(committed) on "main" once, also when nothing could run (no
// context: false at once, posted). A statement of the job that fails rolls
// the whole job back: `after` hears false. `durability` as
// gem::WriteDurability.
void RunDriveWrite(const std::shared_ptr<gem::Context>& context,
                   std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> job,
                   std::function<void(bool committed)> after,
                   gem::WriteDurability durability = gem::WriteDurability::kDisk);

// Writes a row's changes: an update when it is stored (nothing when it was
// deleted meanwhile), else an insert with a new rid. False when nothing was
// written.
bool SaveDriveRow(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c,
                  const std::shared_ptr<MutableOpenFile>& row);

// After a row took a new name: moves its local copy from `oldPath` (when
// there is one) to the place the new name gives, never outside the cache,
// and its thumbnail in the account's "thumbnail" cache.
void MoveLocalCopyAfterRename(const std::shared_ptr<MutableOpenFile>& row, const std::string& oldName,
                              const std::string& oldPath, const std::shared_ptr<zorvel_gen::LocalCache>& cache,
                              bool preserveDir, const std::string& accountKey);

}  // namespace wan
