// The helpers of the mail service's forwarders, the generated ones
// (wan_mail_service_ops.cpp, from wan_mail_service.proxy.json) and the ones
// written by hand in wan_mail_service.cpp: the runner that checks, guards
// and answers a failure once, the answer objects of the service's callback
// interfaces and the conversions of item lists and id sets.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_support.h"
#include "bridge/mail/mail_answers.h"
#include "bridge/mail/wan_mail_service.h"
#include "folder.h"
#include "mail.h"
#include "mail_receiver.h"
#include "session.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/recipient.h"
#include "src/mail/tag/tag_item.h"
#include "src/mail_common/folder/folder_item.h"
#include "tag.h"

namespace bridge::mail::service_proxy {

using bridge::rowsPresent;
using bridge::toStd;

// Runs a service operation whose failure answer is `failBlock`: a missing
// row argument is answered as "invalid argument" without calling the core,
// and a throw from the core as its error; the core's own answer and these
// go through one answer object, so the failure is answered once.
template <class Call>
void runServiceOp(const char* operation, QObject* receiver, const WANMailService::BaseErrorBlock& failBlock,
                  bool valid, Call&& call) {
    // The answer object is made before the check because the refusal, the call and the error path
    // below all share it.
    auto failed = baseErrorAnswer(receiver, failBlock);
    if (!valid) {
        answerFailure(failed, invalidArgument());
        return;
    }
    // Both closures borrow `failed` and `call` by reference, so they may only run before this
    // function returns. An operation that finishes later has to keep its own copy of the shared
    // `failed` it is handed.
    bridge::guardedAsync(
        operation, [&] { call(failed); }, [&](const WANError& error) { answerFailure(failed, error); });
}

// The variant for operations that can be cancelled: it runs through runServiceOp, so argument
// checks and failures are answered the same way, and it carries the core's cancel object out as
// the return value.
template <class Call>
std::shared_ptr<WANICancel> runServiceOpCancel(const char* operation, QObject* receiver,
                                               const WANMailService::BaseErrorBlock& failBlock, bool valid,
                                               Call&& call) {
    // Stays null when `valid` is false, as the closure below never runs then, and when the call
    // throws before the assignment. The caller then has no handle, and the failure goes to
    // `failBlock`.
    std::shared_ptr<WANICancel> handle;
    runServiceOp(operation, receiver, failBlock, valid,
                 [&](const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failed) {
                     // `call` must return the core's cancel object here, unlike in runServiceOp,
                     // where its result is ignored.
                     handle = WANICancel::fromCore(call(failed));
                 });
    return handle;
}

// Passes the core's one-item callback on to a block. The item is wrapped while the core's call is
// still running, and the closure given to `reply_` owns the wrapper and a copy of the block, so it
// needs neither this object nor the core's reference argument when it runs.
class MailItemAnswer final : public zorvel_gen::MailItemCallback {
public:
    MailItemAnswer(QObject* receiver, WANMailService::MailItemBlock block) : reply_(receiver), block_(std::move(block)) {}
    void call(const std::shared_ptr<zorvel_gen::MailItem>& item) override {
        // An empty block is tested inside the closure, so `reply_` gets its answer either way.
        reply_.answer([block = block_, item = WANMailItem(item)] {
            if (block) block(item);
        });
    }

private:
    bridge::mail::Reply reply_;
    const WANMailService::MailItemBlock block_;
};

class MailItemsAnswer final : public zorvel_gen::MailItemsCallback {
public:
    MailItemsAnswer(QObject* receiver, WANMailService::MailItemsBlock block)
        : reply_(receiver), block_(std::move(block)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::MailItem>>& items) override {
        // The whole list is converted in the capture, since `items` is only a reference to the
        // core's vector and may not outlive this call.
        reply_.answer([block = block_, items = WANMailItem::fromCore(items)] {
            if (block) block(items);
        });
    }

private:
    bridge::mail::Reply reply_;
    const WANMailService::MailItemsBlock block_;
};

// Works like the item answers above, but builds its list entry by entry because null attachments
// are left out.
class AttachmentItemsAnswer final : public zorvel_gen::AttachmentItemsCallback {
public:
    AttachmentItemsAnswer(QObject* receiver, WANMailService::AttachmentItemsBlock block)
        : reply_(receiver), block_(std::move(block)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::AttachmentItem>>& items) override {
        QList<WANAttachmentItem> wrapped;
        for (const auto& item : items) {
            // Skipping nulls keeps the order but can shorten the list: {a, null, b} arrives as two
            // items, so a position in it need not match the core's.
            if (item) wrapped.push_back(WANAttachmentItem(item));
        }
        reply_.answer([block = block_, wrapped] {
            if (block) block(wrapped);
        });
    }

private:
    bridge::mail::Reply reply_;
    const WANMailService::AttachmentItemsBlock block_;
};

class DraftsAnswer final : public zorvel_gen::DraftsCallback {
public:
    DraftsAnswer(QObject* receiver, WANMailService::DraftsBlock block) : reply_(receiver), block_(std::move(block)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::MailDraft>>& drafts) override {
        QList<WANMailDraft> wrapped;
        for (const auto& draft : drafts) {
            // Null drafts are dropped as well, so the block can count on wrappers with a core
            // object behind them.
            if (draft) wrapped.push_back(WANMailDraft(draft));
        }
        reply_.answer([block = block_, wrapped] {
            if (block) block(wrapped);
        });
    }

private:
    bridge::mail::Reply reply_;
    const WANMailService::DraftsBlock block_;
};

// Unwraps a list for a call into the core, sharing the core objects rather than cloning them.
// `Core` cannot be deduced from the argument, so a caller names both template arguments, the
// wrapper first.
template <class Wrapper, class Core>
std::vector<std::shared_ptr<Core>> coreItems(const QList<Wrapper>& wrappers) {
    std::vector<std::shared_ptr<Core>> out;
    for (const Wrapper& wrapper : wrappers) {
        // A null wrapper is dropped, not passed as a null pointer; a list of only null wrappers
        // gives an empty vector.
        if (wrapper.toCore()) out.push_back(wrapper.toCore());
    }
    return out;
}

// Duplicates collapse and the order is lost: {"a", "b", "a"} gives two ids. An empty string is
// kept as an id like the others.
inline std::unordered_set<std::string> idSet(const QStringList& ids) {
    std::unordered_set<std::string> out;
    for (const QString& id : ids) out.insert(toStd(id));
    return out;
}

// Builds a list model over a core list that `make` creates. `Model` must be named by the caller
// and be constructible from the core list and the window size; the caller owns the result and has
// to test it for null.
template <class Model, class Make>
std::unique_ptr<Model> serviceList(const char* operation, bool valid, qint64 windowSize, Make&& make) {
    if (!valid) return nullptr;
    auto core = bridge::guarded(operation, std::forward<Make>(make));
    // Without this test a model would be built over a null list, and the caller could not tell the
    // failure from an empty list.
    if (!core) return nullptr;
    return std::make_unique<Model>(std::move(core), windowSize);
}

}  // namespace bridge::mail::service_proxy
