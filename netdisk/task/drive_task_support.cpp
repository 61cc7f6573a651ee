#include "netdisk/task/drive_task_support.h"

#include "open_file.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

void RunDriveWrite(const std::shared_ptr<gem::Context>& context,
                   std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> job,
                   std::function<void(bool committed)> after) {
    if (!context) {
        postToMain([after = std::move(after)] {
            if (after) after(false);
        });
        return;
    }
    context->executeWrite(
        [job = std::move(job)](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                               gem::TransactionCompletion&) {
            if (job) job(connection);
        },
        [after = std::move(after)](const gem::TransactionResult& result) {
            const bool committed = result.committed();
            postToMain([after, committed] {
                if (after) after(committed);
            });
        });
}

bool SaveDriveRow(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c,
                  const std::shared_ptr<MutableOpenFile>& row) {
    if (!row) return false;
    if (row->rid() == 0) {
        row->addToContext(context);
        return row->insertObject(c);
    }
    if (!OpenFile::objectWithRID(row->rid(), c)) return false;
    return row->changeBits() == 0 || row->updateObject(c);
}

}  // namespace wan
