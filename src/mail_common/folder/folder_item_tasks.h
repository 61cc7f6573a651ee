// The folder tasks a folder item starts, queued on "normal_queue_id" of the
// SDK root's task centre for the item's user. Each reports exactly once
// through what it is given; without a user, an account or a task centre it
// fails at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/callbacks.h"
#include "folder.h"

namespace wan {

class User;

using FolderFailure = std::function<void(const std::shared_ptr<zorvel_gen::Error>&)>;

// Calls `callback` (when set) with the error's code, message and domain, or
// with success for a null error.
void AnswerCallback(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback,
                    const std::shared_ptr<zorvel_gen::Error>& error);

// Renames on the service, then locally; the outcome is not reported.
void QueueRenameTask(const std::shared_ptr<User>& user, const std::shared_ptr<Folder>& row, int32_t kind,
                     const std::string& name);
// Deletes on the service, then locally; `callback` hears the outcome.
void QueueDeleteTask(const std::shared_ptr<User>& user, const std::shared_ptr<Folder>& row, int32_t kind,
                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
// Creates `name` under `parent`; `success` gets the inserted row.
void QueueCreateTask(const std::shared_ptr<User>& user, const std::shared_ptr<Folder>& parent, int32_t kind,
                     const std::string& name, std::function<void(const std::shared_ptr<Folder>&)> success,
                     FolderFailure failure);

}  // namespace wan
