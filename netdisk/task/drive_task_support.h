// What the drive's tasks share: one write job on a user's database whose
// outcome comes back to "main" exactly once, and the row lookups they make.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gem/connection.h"
#include "gem/context.h"

namespace wan {

class OpenFile;
class MutableOpenFile;

// Runs `job` in one transaction on the write queue of `context`, then
// `after`(committed) on "main" once, also when nothing could run (no
// context: false at once, posted).
void RunDriveWrite(const std::shared_ptr<gem::Context>& context,
                   std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> job,
                   std::function<void(bool committed)> after);

// Writes a row's changes: an update when it is stored (nothing when it was
// deleted meanwhile), else an insert with a new rid. False when nothing was
// written.
bool SaveDriveRow(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c,
                  const std::shared_ptr<MutableOpenFile>& row);

}  // namespace wan
