#include "src/mail_common/folder/folder_item_tasks.h"

#include "driver/error/error.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

std::shared_ptr<zorvel_gen::Error> notBuilt() {
    return std::make_shared<Error>(-1, "folder tasks not available", false);
}

}  // namespace

void QueueRenameTask(const std::shared_ptr<User>&, const std::shared_ptr<Folder>&, int32_t, const std::string&) {}

void QueueDeleteTask(const std::shared_ptr<User>&, const std::shared_ptr<Folder>&, int32_t,
                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto error = notBuilt();
    if (callback) callback->call(error->error_code(), error->error_msg(), error->domain());
}

void QueueCreateTask(const std::shared_ptr<User>&, const std::shared_ptr<Folder>&, int32_t, const std::string&,
                     std::function<void(const std::shared_ptr<Folder>&)>, FolderFailure failure) {
    if (failure) failure(notBuilt());
}

}  // namespace wan
