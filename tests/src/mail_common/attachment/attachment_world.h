// The world of the attachment tests: the SDK over the local test service
// with the attachments kit installed (file module in slot 10), one signed-in
// account, attachment rows stored as the sync stores them (a file in the
// account's mail cache), the files the service serves, and recorders for
// the callbacks the core hands its results to.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUENRAK_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUENRAK_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef QUENRAK_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

#include "attachment.h"
#include "gem/sql_query.h"
#include "src/mail_common/attachment/download_attachment_task.h"
#include "src/mail_common/file/attachments_kit.h"
#include "src/mail_common/file/file_module.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/src/mail_common/progress_recorder.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace attachmenttest {

using nlohmann::json;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;
using synctest::kEmail;
namespace testservice = quenrak::testservice;
namespace faults = testservice::faults;

// What a (code, message, domain) callback heard.
class Heard final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t code_, const std::string& msg, const std::string&) override {
        std::lock_guard<std::mutex> lock(mutex);
        code = code_;
        message = msg;
        calls++;
        onMain = synctest::onMain();
        if (also) also();
    }
    int count() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::mutex mutex;
    int64_t code = -12345;
    std::string message;
    int calls = 0;
    bool onMain = false;
    std::function<void()> also;
};

using Progress = quenrak::test::RecordingProgress;

class Data final : public zorvel_gen::DataCallback {
public:
    void call(const std::vector<uint8_t>& data, const std::string& mimeType) override {
        bytes.assign(data.begin(), data.end());
        mime = mimeType;
        calls++;
    }
    std::string bytes;
    std::string mime;
    int calls = 0;
};

class Text final : public zorvel_gen::StringCallback {
public:
    void call(const std::string& value) override {
        text = value;
        calls++;
    }
    std::string text;
    int calls = 0;
};

// Success and failure functions of the agent and file module calls.
struct Outcome {
    bool succeeded = false;
    int64_t code = 0;
    std::string message;
    int calls = 0;
    std::function<void()> success() {
        return [this] {
            succeeded = true;
            calls++;
        };
    }
    std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> failure() {
        return [this](const std::shared_ptr<zorvel_gen::Error>& error) {
            code = error ? error->error_code() : 0;
            message = error ? error->error_msg() : "";
            calls++;
        };
    }
};

// The bytes of this process's heap in use: what a download holding a body
// in memory would grow. Unlike the resident size it leaves out what the
// allocator keeps of freed blocks (the sanitizers' quarantine above all),
// thread stacks and caches, which grow with the churn of every thread and
// with the load of the machine.
inline int64_t heapInUseBytes() {
#ifdef QUENRAK_SANITIZER_ALLOCATOR
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

// The resident memory of this process, in bytes.
inline int64_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class AttachmentWorld : public synctest::SyncWorld {
public:
    AttachmentWorld() : SyncWorld([](quenrak::test::SdkWorld&) { wan::InstallAttachmentsKit(); }) {}

    std::shared_ptr<wan::FileModule> files() { return wan::FileModule::GetInstance(); }

    // A row of a parent as the sync stores it, with its file in the mail
    // cache.
    std::shared_ptr<wan::Attachment> storeRow(const std::string& fileId, const std::string& name,
                                              int32_t parentType = wan::kAttachmentParentMail, int64_t parentRid = 7,
                                              bool isInline = false) {
        std::shared_ptr<wan::Attachment> row;
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::AttachmentEntity entity;
            entity.Unserialize(json11::Json::object{{"id", fileId}, {"name", name}, {"size", 3}});
            entity.setInline(isInline);
            row = entity.saveToParent(c, database, parentRid, parentType, "mail-1");
        });
        EXPECT_TRUE(row);
        return row;
    }

    void serve(const std::string& mailId, const std::string& fileId, const std::string& bytes) {
        service().state().with([&](testservice::StateData& d) {
            d.attachmentFiles.put(kEmail, mailId, fileId, bytes);
            return 0;
        });
    }
    void serveGenerated(const std::string& mailId, const std::string& fileId, uint64_t size) {
        service().state().with([&](testservice::StateData& d) {
            d.attachmentFiles.putGenerated(kEmail, mailId, fileId, size);
            return 0;
        });
    }

    // The stored download status of a row (-1 without the row).
    int32_t statusOf(const std::shared_ptr<wan::Attachment>& row) {
        int32_t status = -1;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            if (auto stored = wan::Attachment::objectWithRID(row->rid(), c)) status = stored->downloadStatus();
        });
        return status;
    }

    // The "data" object of each download request received, in order.
    std::vector<json> downloadRequests() {
        std::vector<json> out;
        for (const auto& request : service().requestsTo("content", "v1/attachment")) {
            out.push_back(json::parse(request.param("data").value_or("{}")));
        }
        return out;
    }

    std::shared_ptr<wan::AMTaskQueue> downloadQueue() {
        auto center = wan::SDKRoot::GetTaskCenter();
        return center ? center->queueWithID(wan::DownloadAttachmentTask::kQueueId, 3, false) : nullptr;
    }
};

}  // namespace attachmenttest
