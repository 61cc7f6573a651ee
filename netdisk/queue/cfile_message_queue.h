// The cloud drive's message queues: file entities, presenters, tasks and the
// per-user services post and hear drive messages by topic, each message
// addressed to one user (or to anyone when its e-mail is empty), so that the
// services of several signed-in users share one queue.
//
// A registry per payload type finds a queue by name and shares its
// ownership: whoever found a queue holds it, so no user of a queue outlives
// it, whichever service was built first. Queues keep no messages: a post
// reaches the live subscribers of its topic at once and is gone.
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
class CFileMessageQueue final : public IMessageQueue<T> {
public:
    explicit CFileMessageQueue(std::string name) : name_(std::move(name)) {}

    // Always true: nothing is kept.
    bool IsEmpty() override {
        AssertDriveQueueOnMain();
        return true;
    }

    // A subscriber stays only as long as its owner holds it: the ones that
    // are gone leave the list at the next subscription or post, so that
    // entities made and dropped by the thousand leave nothing behind.
    void Subscribe(const std::string& topic, const std::weak_ptr<IMessageSubscriber<T>>& subscriber) override {
        AssertDriveQueueOnMain();
        auto& list = subscribers_[topic];
        dropGone(list);
        list.push_back(subscriber);
    }

    // The live subscribers of a topic, repeats counted.
    size_t SubscriberCount(const std::string& topic) const {
        AssertDriveQueueOnMain();
        auto it = subscribers_.find(topic);
        if (it == subscribers_.end()) return 0;
        size_t live = 0;
        for (const auto& weak : it->second) live += weak.expired() ? 0 : 1;
        return live;
    }

    // Entries held in the list of a topic, gone ones included until pruned.
    size_t EntryCount(const std::string& topic) const {
        AssertDriveQueueOnMain();
        auto it = subscribers_.find(topic);
        return it == subscribers_.end() ? 0 : it->second.size();
    }

    // Delivers to the subscribers of the topic in subscription order, on the
    // calling thread; one that subscribes meanwhile hears later posts only,
    // and one that is gone is skipped.
    void Post(const std::shared_ptr<Message<T>>& message) override {
        AssertDriveQueueOnMain();
        if (!message) return;
        auto it = subscribers_.find(message->topic);
        if (it == subscribers_.end()) return;
        const auto copy = it->second;
        for (const auto& weak : copy) {
            if (auto subscriber = weak.lock()) subscriber->OnMessage(message);
        }
        // A delivery may have subscribed or dropped subscribers: look again.
        it = subscribers_.find(message->topic);
        if (it != subscribers_.end()) dropGone(it->second);
    }

    std::shared_ptr<Message<T>> Pop() override { return nullptr; }

    const std::string& name() const { return name_; }

private:
    static void dropGone(std::vector<std::weak_ptr<IMessageSubscriber<T>>>& list) {
        std::erase_if(list, [](const auto& weak) { return weak.expired(); });
    }

    const std::string name_;
    std::unordered_map<std::string, std::vector<std::weak_ptr<IMessageSubscriber<T>>>> subscribers_;
};

// The process-wide registry of the drive's queues of one payload type; null
// until the drive's service factory installs it.
template <class T>
class CFileQueueRegistry {
public:
    static std::shared_ptr<CFileQueueRegistry<T>> instance() {
        AssertDriveQueueOnMain();
        return slot();
    }
    // Replaces the registry (and drops its queues for whoever held only it).
    static void install(std::shared_ptr<CFileQueueRegistry<T>> registry) {
        AssertDriveQueueOnMain();
        slot() = std::move(registry);
    }

    std::shared_ptr<IMessageQueue<T>> Find(const std::string& name) const {
        AssertDriveQueueOnMain();
        auto it = queues_.find(name);
        return it == queues_.end() ? nullptr : it->second;
    }

    // The queue of that name, made and registered when there is none.
    std::shared_ptr<IMessageQueue<T>> FindOrCreate(const std::string& name) {
        AssertDriveQueueOnMain();
        auto& queue = queues_[name];
        if (!queue) queue = std::make_shared<CFileMessageQueue<T>>(name);
        return queue;
    }

private:
    static std::shared_ptr<CFileQueueRegistry<T>>& slot() {
        static auto* registry = new std::shared_ptr<CFileQueueRegistry<T>>();
        return *registry;
    }

    std::unordered_map<std::string, std::shared_ptr<IMessageQueue<T>>> queues_;
};

// The queue of `name` in the registry of T, or a queue of its own when no
// registry is installed (then nobody else finds it).
template <class T>
std::shared_ptr<IMessageQueue<T>> FindOrCreateDriveQueue(const std::string& name) {
    if (auto registry = CFileQueueRegistry<T>::instance()) return registry->FindOrCreate(name);
    return std::make_shared<CFileMessageQueue<T>>(name);
}

// The registered queue of `name`, or null.
template <class T>
std::shared_ptr<IMessageQueue<T>> FindDriveQueue(const std::string& name) {
    auto registry = CFileQueueRegistry<T>::instance();
    return registry ? registry->Find(name) : nullptr;
}

// Installs new empty registries of the four payload types.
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
