// The helpers of the folder module's forwarders, the generated ones
// (wan_folder_module_ops.cpp, from wan_folder_module.proxy.json): the
// shared end of a refresh or an edit, the runner that guards a call and
// answers a throw once through it, and the conversions of folder lists.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <vector>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/zorvel_gen/folder_module.h"

namespace bridge::folder_proxy {

// The shared end of one refresh or edit: the first of success and failure
// is delivered.
struct FolderReply {
    explicit FolderReply(QObject* receiver) : receiver(receiver) {}
    template <class Work>
    void answer(Work&& work) {
        if (answered.exchange(true)) return;
        bridge::deliver(receiver, std::forward<Work>(work));
    }
    const bridge::Receiver receiver;
    std::atomic<bool> answered{false};
};

struct Ends {
    std::function<void()> success;
    std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> failure;
    std::function<void(const WANError&)> fail;
};

inline Ends endsOf(QObject* receiver, WANFolderModule::DoneBlock success, WANFolderModule::ErrorBlock failure) {
    auto reply = std::make_shared<FolderReply>(receiver);
    auto fail = [reply, failure](const WANError& error) {
        reply->answer([failure, error] {
            if (failure) failure(error);
        });
    };
    return {[reply, success] {
                reply->answer([success] {
                    if (success) success();
                });
            },
            [fail](const std::shared_ptr<zorvel_gen::Error>& error) {
                fail(error ? WANError::fromCore(error) : WANError(-1, QStringLiteral(""), QStringLiteral("")));
            },
            fail};
}

inline QList<WANFolder> folders(const std::vector<std::shared_ptr<wan::Folder>>& rows) { return WANFolder::fromCore(rows); }

inline std::unique_ptr<WANFolderSQLModel> itemModelOver(const std::shared_ptr<zorvel_gen::FolderModule::FolderModel>& list) {
    if (!list) return nullptr;
    return std::make_unique<WANFolderSQLModel>(list);
}

inline std::vector<int32_t> folderTypeList(const QList<qint32>& types) { return {types.begin(), types.end()}; }

// Runs a refresh or an edit: `call(ends)` starts it in the core; a throw
// is answered once through the same end.
template <class Call>
std::shared_ptr<WANICancel> runFolderOpCancel(const char* operation, QObject* /*receiver*/, Ends ends, bool valid,
                                              Call&& call) {
    std::shared_ptr<WANICancel> handle;
    if (!valid) {
        ends.fail(WANError(300, QStringLiteral("invalid argument"), QString()));
        return handle;
    }
    bridge::guardedAsync(
        operation, [&] { handle = WANICancel::fromCore(call(ends)); }, ends.fail);
    return handle;
}

template <class Call>
void runFolderOp(const char* operation, QObject* receiver, Ends ends, bool valid, Call&& call) {
    runFolderOpCancel(operation, receiver, std::move(ends), valid, [&](const Ends& started) {
        call(started);
        return std::shared_ptr<zorvel_gen::ICancel>();
    });
}

}  // namespace bridge::folder_proxy
