// The helpers of the drive service's forwarders, the generated ones (in
// wan_cfile_views_ops.cpp, from wan_cfile_views.proxy.json) and the ones
// written by hand in wan_cfile_views.cpp: the drive behind the service, the
// one-shot answers of its files and rows, and the runner that guards a call
// and answers a throw (or a service that is not the drive) once through
// the same answer.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "bridge/account/login_values.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_support.h"
#include "bridge/netdisk/wan_cfile.h"
#include "bridge/netdisk/wan_cfile_answer.h"
#include "netdisk/entity/cfile.h"
#include "netdisk/service/cfile_service_imp.h"
#include "open_file.h"

namespace bridge::drive::service_proxy {

using bridge::rowsPresent;
using bridge::drive::answer;
using bridge::drive::Once;
using ServiceImp = wan::CFileServiceImp;

// A files answer of the drive to `done`, once, on the GUI thread.
inline ServiceImp::FilesCallback filesOnce(QObject* receiver, WANCFileService::ResultsBlock done) {
    if (!done) return nullptr;
    bridge::Receiver guard(receiver);
    Once once;
    return [guard, done = std::move(done), once](const ServiceImp::Files& files, int64_t code,
                                                 const std::string& message, const std::string& domain) {
        if (!once.first()) return;
        answer(guard, [done, list = WANCFile::listOf(files), code, m = bridge::toQString(message), d = bridge::toQString(domain)] {
            done(list, code, m, d);
        });
    };
}

// A rows answer of the drive, as files of the drive, to `done`.
inline ServiceImp::ResultsCallback rowsOnce(const std::shared_ptr<ServiceImp>& drive, QObject* receiver,
                                     WANCFileService::ResultsBlock done) {
    auto files = filesOnce(receiver, std::move(done));
    if (!files) return nullptr;
    std::weak_ptr<ServiceImp> weak = drive;
    return [weak, files](const ServiceImp::Rows& rows, int64_t code, const std::string& message,
                         const std::string& domain) {
        ServiceImp::Files out;
        if (auto self = weak.lock()) {
            out.reserve(rows.size());
            for (const auto& row : rows) out.push_back(self->FileOf(row));
        }
        files(out, code, message, domain);
    };
}

inline std::vector<std::shared_ptr<wan::MutableOpenFile>> rowsOf(const WANCFileList& files) {
    std::vector<std::shared_ptr<wan::MutableOpenFile>> rows;
    for (const auto& file : files) {
        auto* entity = file ? dynamic_cast<wan::CFile*>(file->toCore().get()) : nullptr;
        if (auto row = entity ? entity->mutableOpenFile() : nullptr) rows.push_back(std::move(row));
    }
    return rows;
}


// The drive behind a service proxy, or null for another service.
inline std::shared_ptr<ServiceImp> driveOf(const std::shared_ptr<zorvel_gen::CFileService>& core) {
    return std::dynamic_pointer_cast<ServiceImp>(core);
}

// The failure of a files or rows answer; an operation without one (a
// transfer reports through its update callback) answers nothing more.
template <class Answer>
void failAnswer(const Answer& answered, const WANError& error) {
    if (answered) answered({}, error.code() == 0 ? -1 : error.code(), bridge::toStd(error.message()),
                           bridge::toStd(error.domain()));
}
inline void failAnswer(std::nullptr_t, const WANError&) {}

// Runs a drive operation: `call(answered)` starts it; without the drive, or
// when the core throws, `answered` gets the failure (its one-shot flag
// keeps it to one answer).
template <class Answer, class Call>
void runDriveOp(const char* operation, QObject* /*receiver*/, const Answer& answered, bool valid, Call&& call) {
    if (!valid) return failAnswer(answered, WANError(300, QStringLiteral("invalid argument"), QString()));
    bridge::guardedAsync(
        operation, [&] { call(answered); }, [&](const WANError& error) { failAnswer(answered, error); });
}

// The same for an operation that hands back the handle of the work it
// queued: null when it queued none, or when the guard answered a failure.
template <class Answer, class Call>
std::shared_ptr<WANICancel> runDriveOpCancel(const char* operation, QObject* receiver, const Answer& answered,
                                             bool valid, Call&& call) {
    std::shared_ptr<WANICancel> handle;
    runDriveOp(operation, receiver, answered, valid,
               [&](const auto& reply) { handle = WANICancel::fromCore(call(reply)); });
    return handle;
}

}  // namespace bridge::drive::service_proxy
