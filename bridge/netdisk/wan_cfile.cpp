/*
 * Carries file operations from Qt to the core and brings the answers back. Where drive and local
 * files behave differently, the core object is tried as a drive file first, then as a local one
 * where that kind has an answer. Callbacks are wrapped before the core is called: the wrapper
 * holds a guard on the receiver, converts the core's strings and hands the result to `answer` for
 * delivery. Status completions also carry a Once, while transfer updates do not, since a transfer
 * reports many steps.
 */
#include "bridge/netdisk/wan_cfile.h"

#include <QString>

#include "bridge/account/login_values.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/netdisk/wan_cfile_answer.h"
#include "netdisk/entity/cfile.h"
#include "netdisk/presenter/local_file_list.h"
#include "netdisk/task/partition_tasks.h"
#include "netdisk/zorvel_gen/photo_preview.h"

// The forwarders that follow the rules are generated (wan_cfile_ops.cpp, from
// wan_cfile.proxy.json); here are those a cloud file and a local file answer
// each their own way, and the drive's completions.

using bridge::guarded;
using bridge::guardedVoid;
using bridge::drive::answer;
using bridge::drive::Once;

namespace {

QString text(const std::string& value) { return bridge::toQString(value); }

// Lower-case hex without padding: address 255 gives "0xff".
QString addressOf(const void* self) { return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(self), 0, 16); }

std::vector<std::string> stringsOf(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(list.size()));
    for (const QString& item : list) out.push_back(bridge::toStd(item));
    return out;
}

// The drive's own operations; null for a local file.
wan::CFile* cloud(const std::shared_ptr<zorvel_gen::CFile>& core) { return dynamic_cast<wan::CFile*>(core.get()); }
// Like `cloud`, gives null for a null core, so callers that test both casts need no separate null
// check. The pointer is borrowed and is good only while `core` is held.
wan::CLocalFile* local(const std::shared_ptr<zorvel_gen::CFile>& core) {
    return dynamic_cast<wan::CLocalFile*>(core.get());
}

// A drive completion answering `done` once on the GUI thread.
wan::CFile::Completion statusOnce(QObject* receiver, WANCFile::StatusBlock done) {
    // The guard is taken now, while the receiver still lives; the completion may run much later,
    // after it has gone.
    bridge::Receiver guard(receiver);
    Once once;
    // A std::function may be copied by whoever holds it, so the copies of `once` have to share one
    // state for the limit to hold.
    return [guard, done = std::move(done), once](int64_t code, const std::string& message, const std::string& domain) {
        // The Once is asked first, so an empty `done` uses up the shot as well.
        if (!once.first() || !done) return;
        // The texts are converted before the hand-over because the core's references are good only
        // during this call, while the answer may be queued.
        answer(guard, [done, code, message = text(message), domain = text(domain)] { done(code, message, domain); });
    };
}

}  // namespace

QString WANCFileConstDefine::description(const void* self) {
    return QStringLiteral("<WANCFileConstDefine %1>").arg(addressOf(self));
}

QString WANCFileErrorCode::description(const void* self) {
    return QStringLiteral("<WANCFileErrorCode %1>").arg(addressOf(self));
}

std::shared_ptr<WANICancel> WANPhotoPreview::Download(QObject*, DataBlock) const {
    // The core is given a null callback, so nothing it does can come back to the receiver.
    return WANICancel::fromCore(guarded("WANPhotoPreview.Download", [&] { return core_->Download(nullptr); }));
}

// ---- WANCFile ----

WANCFileList WANCFile::listOf(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) {
    WANCFileList out;
    out.reserve(static_cast<qsizetype>(files.size()));
    // Order and length are kept: a null core file gives a null entry, so an index means the same
    // file in both lists.
    for (const auto& file : files) out.push_back(of(file));
    return out;
}

std::vector<std::shared_ptr<zorvel_gen::CFile>> WANCFile::coresOf(const WANCFileList& files) {
    std::vector<std::shared_ptr<zorvel_gen::CFile>> out;
    out.reserve(static_cast<size_t>(files.size()));
    // Null entries are passed on rather than dropped, which keeps the positions equal to those in
    // `files`.
    for (const auto& file : files) out.push_back(file ? file->toCore() : nullptr);
    return out;
}

bool WANCFile::isDir() const {
    return guarded("WANCFile.isDir", [&] {
        if (auto* file = cloud(core_)) return file->isDir();
        if (auto* file = local(core_)) return file->isDir();
        return false;
    });
}

qint64 WANCFile::createTime() const {
    return guarded("WANCFile.createTime", [&] {
        // The lambda's return type is deduced, so each return has to be exactly qint64; without
        // the casts differing core types would not compile.
        if (auto* file = cloud(core_)) return qint64(file->createTime());
        if (auto* file = local(core_)) return qint64(file->createTime());
        return qint64(0);
    });
}

qint64 WANCFile::accessType() const {
    return guarded("WANCFile.accessType", [&] {
        if (auto* file = cloud(core_)) return qint64(file->accessType());
        // A drive file reports its own value; 2 is supplied here for a local file, and a core that
        // is neither gives 0.
        return qint64(local(core_) ? 2 : 0);
    });
}

qint64 WANCFile::lastErrorCode() const {
    // The error is read once, so the validity check and the code come from the same error even if
    // a transfer changes it meanwhile.
    const WANError error = lastError();
    return error.isValid() ? error.code() : 0;
}

QStringList WANCFile::shareList() const {
    return guarded("WANCFile.shareList", [&] {
        QStringList out;
        // Only a drive file is asked; other files give an empty list.
        if (auto* file = cloud(core_)) {
            for (const auto& user : file->shareList()) out << text(user);
        }
        return out;
    });
}

namespace {

// The core's transfer callback over an update block of the Qt side.
class UpdateProxy final : public zorvel_gen::CFileUpdateCallback {
public:
    UpdateProxy(QObject* receiver, WANCFile::UpdateBlock block) : receiver_(receiver), block_(std::move(block)) {}
    void call(const std::shared_ptr<zorvel_gen::CFile>& file, bool finished) override {
        if (!block_) return;
        // The block is copied into the answer, so a queued step can still run after this proxy has
        // been destroyed.
        answer(receiver_, [block = block_, file = WANCFile::of(file), finished] { block(file, finished); });
    }

private:
    const bridge::Receiver receiver_;
    const WANCFile::UpdateBlock block_;
};

}  // namespace

std::shared_ptr<zorvel_gen::CFileUpdateCallback> bridge::drive::updateProxy(QObject* receiver,
                                                                           WANCFile::UpdateBlock update) {
    // Without a block the core gets a null callback instead of a proxy that would drop each step.
    if (!update) return nullptr;
    return std::make_shared<UpdateProxy>(receiver, std::move(update));
}

std::shared_ptr<WANICancel> WANCFile::Sync(QObject* receiver, UpdateBlock update) {
    guardedVoid("WANCFile.Sync", [&] { core_->Sync(bridge::drive::updateProxy(receiver, std::move(update))); });
    return nullptr;
}

std::shared_ptr<WANICancel> WANCFile::Rename(const QString& name, QObject* receiver, StatusBlock done) {
    auto completion = statusOnce(receiver, std::move(done));
    guardedVoid("WANCFile.Rename", [&] {
        if (auto* file = cloud(core_)) {
            file->Rename(bridge::toStd(name), completion);
        } else if (auto* file = local(core_)) {
            file->Rename(bridge::toStd(name), completion);
        }
    });
    return nullptr;
}

qint32 WANCFile::Read(QObject* receiver, DataBlock done) {
    bridge::Receiver guard(receiver);
    return guarded("WANCFile.Read", [&] {
        auto* file = cloud(core_);
        // Anything but a drive file gives 0 here, and `done` is not called.
        if (!file) return qint32(0);
        // There is no Once in this callback: each time the core calls it, `done` is answered
        // again.
        return qint32(file->Read([guard, done](const std::string& bytes, const std::string& mime) {
            if (!done) return;
            // The copy is made by length, so zero bytes inside the data survive, and it outlives
            // the core's string.
            answer(guard, [done, bytes = QByteArray::fromStdString(bytes), mime = text(mime)] { done(bytes, mime); });
        }));
    });
}

std::shared_ptr<WANICancel> WANCFile::AppendSharedTo(const QStringList& users, QObject* receiver, StatusBlock done) {
    auto completion = statusOnce(receiver, std::move(done));
    // The return type is written out because the branches return a shared pointer and a plain
    // nullptr, which deduction cannot bring together.
    return WANICancel::fromCore(guarded("WANCFile.AppendSharedTo", [&]() -> std::shared_ptr<zorvel_gen::ICancel> {
        if (auto* file = cloud(core_)) return file->AppendSharedTo(stringsOf(users), completion);
        // A local file reports through `completion` alone, so control goes on to the null return.
        if (auto* file = local(core_)) file->AppendSharedTo(stringsOf(users), completion);
        return nullptr;
    }));
}

std::shared_ptr<WANICancel> WANCFile::CancelSharedTo(const QStringList& users, QObject* receiver, StatusBlock done) {
    auto completion = statusOnce(receiver, std::move(done));
    return WANICancel::fromCore(guarded("WANCFile.CancelSharedTo", [&]() -> std::shared_ptr<zorvel_gen::ICancel> {
        if (auto* file = cloud(core_)) return file->CancelSharedTo(stringsOf(users), completion);
        // As in `AppendSharedTo`, a local file yields no handle to pass on.
        if (auto* file = local(core_)) file->CancelSharedTo(stringsOf(users), completion);
        return nullptr;
    }));
}

std::shared_ptr<WANICancel> WANCFile::GetDocPreviewURL(QObject* receiver, StringBlock done, StatusBlock failed) {
    bridge::Receiver guard(receiver);
    // One Once serves both outcomes: whichever of success and failure comes first shuts out the
    // other.
    Once once;
    // The Once inside `statusOnce` counts failures only, so it could not stop a failure that
    // follows a success; `failedOnce` adds the shared one for that.
    auto failure = statusOnce(receiver, std::move(failed));
    return WANICancel::fromCore(guarded("WANCFile.GetDocPreviewURL", [&]() -> std::shared_ptr<zorvel_gen::ICancel> {
        auto failedOnce = [failure, once](int64_t code, const std::string& message, const std::string& domain) {
            if (once.first()) failure(code, message, domain);
        };
        if (auto* file = local(core_)) {
            // A local file is given no success callback, so `failed` is the only way it can
            // answer.
            file->GetDocPreviewURL(nullptr, failedOnce);
            return nullptr;
        }
        auto* file = cloud(core_);
        if (!file) return nullptr;
        return file->GetDocPreviewURL(
            [guard, done, once](const std::string& url) {
                // A success takes the shot even when `done` is empty, so a failure reported after
                // it is dropped.
                if (!once.first() || !done) return;
                answer(guard, [done, url = text(url)] { done(url); });
            },
            failedOnce);
    }));
}

// ---- WANCFileListFilter ----

