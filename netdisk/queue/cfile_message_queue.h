// The cloud drive's message queues: file entities, presenters, tasks and the
// per-user services post and hear drive messages by topic, each message
// addressed to one user (or to anyone when its e-mail is empty), so that the
// services of several signed-in users share one queue.
//
// Each queue is a named message queue of the runtime, registered in the
// process-wide registry of its payload type that the drive's service factory
// installs. The registry only finds queues; whoever found or made a queue
// holds it, so that a queue lives as long as any of its users, whichever
// service was built first, and leaves the registry when the last one lets
// it go. Drive queues keep no messages: a post reaches the live subscribers
// of its topic at once and is gone.
//
// Threads: every queue and registry operation runs on "main" (checked in
// debug builds); nothing here is locked.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "driver/queue/message_queue.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace zorvel_gen {
class CFileUpdateCallback;
}  // namespace zorvel_gen

namespace wan {

class OpenFile;
class MutableOpenFile;

// Topics.
inline constexpr const char* kTopicFileSync = "file_sync";
inline constexpr const char* kTopicFileUpdate = "file_update";
inline constexpr const char* kTopicFilePause = "file_pause";
inline constexpr const char* kTopicFileListReorder = "file_list_reorder";
inline constexpr const char* kTopicFolderRefresh = "folder_refresh";
// Message queues.
inline constexpr const char* kQueueOpenFileSync = "openfile.sync";
inline constexpr const char* kQueueOpenFileNotify = "openfile.notify";
inline constexpr const char* kQueueOpenFileReorder = "openfile.reorder";
inline constexpr const char* kQueueOpenFileFolder = "openfile.folder";
// Task queues of the task centre.
inline constexpr const char* kTaskQueueBiz = "openfile_biz";
inline constexpr const char* kTaskQueueUpload = "openfile_upload";
inline constexpr const char* kTaskQueueDownload = "openfile_download";

using CFileSyncData = std::tuple<std::shared_ptr<MutableOpenFile>, std::shared_ptr<zorvel_gen::CFileUpdateCallback>>;
using CFileNotifyData = std::shared_ptr<OpenFile>;
using CFileFolderData = std::tuple<std::string, std::string>;  // partition, folder path
using CFileReorderData = std::string;

inline void AssertDriveQueueOnMain() { ZORVEL_DCHECK(onMainThread(), "drive queues belong to \"main\""); }

// Whether a message addressed to `email` (empty: anyone) is for `user`.
inline bool MessageIsFor(const std::string& email, const std::string& user) { return email.empty() || email == user; }

template <class T>
class CFileMessageQueue final : public UnsafeMessageQueue<T>, public std::enable_shared_from_this<CFileMessageQueue<T>> {
public:
    // Registered under `name` when the registry of T is installed and the
    // name is free.
    explicit CFileMessageQueue(std::string name) : UnsafeMessageQueue<T>(std::move(name)) {}

    // Always true: nothing is kept.
    bool IsEmpty() override {
        AssertDriveQueueOnMain();
        return UnsafeMessageQueue<T>::IsEmpty();
    }

    void Subscribe(const std::string& topic, const std::weak_ptr<IMessageSubscriber<T>>& subscriber) override {
        AssertDriveQueueOnMain();
        UnsafeMessageQueue<T>::Subscribe(topic, subscriber);
    }

    // Delivers to the subscribers of the topic in subscription order, on the
    // calling thread, and keeps nothing. A subscriber may let the last
    // holder of the queue go: the queue lasts until the delivery has ended.
    void Post(const std::shared_ptr<Message<T>>& message) override {
        AssertDriveQueueOnMain();
        const auto self = this->weak_from_this().lock();
        UnsafeMessageQueue<T>::Post(message);
        while (UnsafeMessageQueue<T>::Pop()) {
        }
    }

    std::shared_ptr<Message<T>> Pop() override { return nullptr; }
};

// The drive queue registered under `name` in the registry of T, or null.
template <class T>
std::shared_ptr<CFileMessageQueue<T>> FindDriveQueueOf(const std::string& name) {
    AssertDriveQueueOnMain();
    auto registry = MessageQueueFactory<T>::instance();
    auto* queue = registry ? dynamic_cast<CFileMessageQueue<T>*>(registry->Find(name)) : nullptr;
    return queue ? queue->weak_from_this().lock() : nullptr;
}

// The queue of `name`, made (and registered) when there is none; a queue
// of its own, which nobody else finds, when no registry is installed.
template <class T>
std::shared_ptr<IMessageQueue<T>> FindOrCreateDriveQueue(const std::string& name) {
    if (auto found = FindDriveQueueOf<T>(name)) return found;
    return std::make_shared<CFileMessageQueue<T>>(name);
}

// The registered queue of `name`, or null.
template <class T>
std::shared_ptr<IMessageQueue<T>> FindDriveQueue(const std::string& name) {
    return FindDriveQueueOf<T>(name);
}

// Installs new empty registries of the four payload types, in place of
// the ones before: the queues registered there are no longer found (their
// holders keep them).
void InstallDriveQueueRegistries();

// Posts a message to the registered queue of `name`; false when none.
template <class T>
bool PostDriveMessage(const std::string& name, const std::string& topic, const std::string& email, T data,
                      const std::string& argument = std::string()) {
    auto queue = FindDriveQueue<T>(name);
    if (!queue) return false;
    auto message = std::make_shared<Message<T>>();
    message->topic = topic;
    message->argument = argument;
    message->email = email;
    message->data = std::move(data);
    queue->Post(message);
    return true;
}

}  // namespace wan
