// The helpers of the calendar module's forwarders, the generated ones
// (wan_calendar_module_ops.cpp, from wan_calendar_module.proxy.json) and the
// ones written by hand in wan_calendar_module.cpp: row conversions, the
// runner that checks, guards and answers once, and the closure answers.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "attachment.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_support.h"
#include "bridge/mail/mail_answers.h"
#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar_event.h"
#include "calendar_instance.h"

namespace bridge::calendar::module_proxy {

using bridge::rowsPresent;
using bridge::mail::ReplyPtr;

template <class... Wrappers>
bool calendarRowsPresent(const Wrappers&... wrappers) {
    return (!wrappers.isNull() && ...);
}

// The rows of a list in order; null rows are left out.
template <class Row, class Wrapper>
std::vector<std::shared_ptr<Row>> calendarRowSequence(const QList<Wrapper>& wrappers) {
    std::vector<std::shared_ptr<Row>> out;
    out.reserve(static_cast<size_t>(wrappers.size()));
    for (const Wrapper& wrapper : wrappers) {
        if (wrapper.toCore()) out.push_back(wrapper.toCore());
    }
    return out;
}

inline std::vector<std::shared_ptr<wan::MutableAttachment>> mutableAttachments(const QList<WANAttachment>& attachments) {
    std::vector<std::shared_ptr<wan::MutableAttachment>> out;
    for (const auto& attachment : attachments) {
        if (!attachment.toCore()) continue;
        auto writable = std::dynamic_pointer_cast<wan::MutableAttachment>(attachment.toCore());
        out.push_back(writable ? writable : attachment.toCore()->mutableCopy());
    }
    return out;
}

template <class Wrapper, class Row>
QList<Wrapper> calendarWrappers(const std::vector<std::shared_ptr<Row>>& rows) {
    QList<Wrapper> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(Wrapper(row));
    }
    return out;
}

// Runs an asynchronous operation: a missing row argument is answered at
// once without calling the core; a throw is answered as the failure.
template <class Call>
void runCalendarOp(const char* operation, QObject* receiver, const WANCalendarModule::ErrorBlock& failBlock,
                   bool valid, Call&& call) {
    auto reply = bridge::mail::Reply::to(receiver);
    if (!valid) {
        bridge::mail::fail(reply, failBlock, bridge::mail::invalidArgument());
        return;
    }
    bridge::guardedAsync(
        operation, [&] { call(reply); }, [&](const WANError& error) { bridge::mail::fail(reply, failBlock, error); });
}

template <class Call>
std::shared_ptr<WANICancel> runCalendarOpCancel(const char* operation, QObject* receiver,
                                                const WANCalendarModule::ErrorBlock& failBlock, bool valid,
                                                Call&& call) {
    std::shared_ptr<WANICancel> handle;
    runCalendarOp(operation, receiver, failBlock, valid, [&](const ReplyPtr& reply) {
        std::shared_ptr<zorvel_gen::ICancel> core = call(reply);
        handle = WANICancel::fromCore(core);
    });
    return handle;
}

inline std::function<void()> calendarDone(const ReplyPtr& reply, WANCalendarModule::DoneBlock done) {
    return bridge::mail::noParam(reply, std::move(done));
}
inline std::function<void(const wan::ErrorPtr&)> calendarFailed(const ReplyPtr& reply, WANCalendarModule::ErrorBlock fail) {
    return bridge::mail::errorParam(reply, std::move(fail));
}

inline std::function<void(const std::string&)> calendarTextAnswer(const ReplyPtr& reply, WANCalendarModule::TextBlock block) {
    return [reply, block = std::move(block)](const std::string& text) {
        reply->answer([block, text = bridge::toQString(text)] {
            if (block) block(text);
        });
    };
}

}  // namespace bridge::calendar::module_proxy
