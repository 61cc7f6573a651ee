// The helpers the mail module's forwarders share, the generated ones
// (wan_mail_module_ops.cpp, from wan_mail_module.proxy.json) and the ones
// written by hand in wan_mail_module.cpp: the row and text conversions, the
// runner that checks, guards and answers once, and the answer objects of the
// core's callback interfaces.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "account.h"
#include "account_config.h"
#include "attachment.h"
#include "attendee.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_support.h"
#include "bridge/mail/mail_answers.h"
#include "bridge/mail/wan_mail_module.h"
#include "driver/zorvel_gen/callbacks.h"
#include "calendar.h"
#include "calendar_event.h"
#include "compose_signature.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "folder.h"
#include "mail.h"
#include "mail_body.h"
#include "mail_receiver.h"
#include "session.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/zorvel_gen/module_callbacks.h"
#include "tag.h"

namespace bridge::mail::proxy {

// The chat-mail search's answers, each with the keyword searched.
inline ErrorBlock keywordFailure(WANMailModule::ChatMailsFailBlock fail, const QString& keyword) {
    return [fail = std::move(fail), keyword](const WANError& error) {
        if (fail) fail(keyword, error);
    };
}
inline auto chatMailsParam(const ReplyPtr& reply, const QString& keyword, WANMailModule::ChatMailsBlock block) {
    return mailListParam(reply, [keyword, block = std::move(block)](const QList<WANMail>& mails) {
        QList<WANChatMailInfo> chatMails;
        for (const WANMail& mail : mails) chatMails.push_back({mail.itemID(), mail.subject(), mail.sendDate()});
        if (block) block(keyword, chatMails);
    });
}

// Sets of rows: one entry per core row object, nulls left out.
template <class Row, class Wrapper>
std::vector<std::shared_ptr<Row>> rowSet(const QList<Wrapper>& wrappers) {
    std::vector<std::shared_ptr<Row>> out;
    std::unordered_set<const Row*> seen;
    for (const Wrapper& wrapper : wrappers) {
        const auto& row = wrapper.toCore();
        if (row && seen.insert(row.get()).second) out.push_back(row);
    }
    return out;
}

// Sequences keep order and repeats; nulls are left out.
template <class Row, class Wrapper>
std::vector<std::shared_ptr<Row>> rowSequence(const QList<Wrapper>& wrappers) {
    std::vector<std::shared_ptr<Row>> out;
    out.reserve(static_cast<size_t>(wrappers.size()));
    for (const Wrapper& wrapper : wrappers) {
        if (wrapper.toCore()) out.push_back(wrapper.toCore());
    }
    return out;
}

inline std::set<std::string> textSet(const QStringList& texts) {
    std::set<std::string> out;
    for (const QString& text : texts) out.insert(bridge::toStd(text));
    return out;
}

inline std::unordered_map<std::string, std::string> textMap(const QVariantMap& values) {
    std::unordered_map<std::string, std::string> out;
    for (const auto& [key, value] : bridge::toStdStringMap(values)) out[key] = value;
    return out;
}

using bridge::rowsPresent;

// Runs an asynchronous operation: with a missing row argument the failure
// is answered at once and the core is not called; a throw is answered as
// the failure.
template <class Call>
void runMailOp(const char* operation, QObject* receiver, const ErrorBlock& failBlock, bool valid, Call&& call) {
    auto reply = bridge::mail::Reply::to(receiver);
    if (!valid) {
        fail(reply, failBlock, invalidArgument());
        return;
    }
    bridge::guardedAsync(
        operation, [&] { call(reply); }, [&](const WANError& error) { fail(reply, failBlock, error); });
}

template <class Call>
std::shared_ptr<WANICancel> runMailOpCancel(const char* operation, QObject* receiver, const ErrorBlock& failBlock,
                                      bool valid, Call&& call) {
    std::shared_ptr<WANICancel> handle;
    runMailOp(operation, receiver, failBlock, valid,
        [&](const ReplyPtr& reply) { handle = WANICancel::fromCore(call(reply)); });
    return handle;
}

// Progress of a transfer: partial answers until the operation's end.
class BytesProgress final : public zorvel_gen::ProgressCallback {
public:
    BytesProgress(ReplyPtr reply, WANMailModule::BytesBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(int64_t current, int64_t total) override {
        reply_->partial([block = block_, current, total] { block(current, total); });
    }

private:
    const ReplyPtr reply_;
    const WANMailModule::BytesBlock block_;
};

inline std::shared_ptr<zorvel_gen::ProgressCallback> progressOf(const ReplyPtr& reply, WANMailModule::BytesBlock block) {
    if (!block) return nullptr;
    return std::make_shared<BytesProgress>(reply, std::move(block));
}

class TextsAnswer final : public zorvel_gen::StringListCallback {
public:
    TextsAnswer(ReplyPtr reply, WANMailModule::TextsBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::vector<std::string>& values) override {
        reply_->answer([block = block_, texts = bridge::toQStringList(values)] {
            if (block) block(texts);
        });
    }

private:
    const ReplyPtr reply_;
    const WANMailModule::TextsBlock block_;
};

class TextAnswer final : public zorvel_gen::MailModuleCallback {
public:
    TextAnswer(ReplyPtr reply, WANMailModule::TextBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::string& text) override {
        reply_->answer([block = block_, text = bridge::toQString(text)] {
            if (block) block(text);
        });
    }

private:
    const ReplyPtr reply_;
    const WANMailModule::TextBlock block_;
};

class CountAnswer final : public zorvel_gen::MailCountCallback {
public:
    CountAnswer(ReplyPtr reply, WANMailModule::CountBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(int64_t count) override {
        reply_->answer([block = block_, count] {
            if (block) block(count);
        });
    }

private:
    const ReplyPtr reply_;
    const WANMailModule::CountBlock block_;
};

template <class Model, class Core>
std::unique_ptr<Model> mailListOf(const char* operation, bool valid, Core&& make) {
    if (!valid) return nullptr;
    auto core = bridge::guarded(operation, std::forward<Core>(make));
    // The model pages as the core list was started: without its window a
    // list longer than one window could never show its later rows.
    const qint64 window = core ? core->engine()->windowSize() : -1;
    return Model::fromCore(std::move(core), window);
}

template <class Wrapper, class Set>
QList<Wrapper> listOfSet(const Set& rows) {
    QList<Wrapper> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(Wrapper(row));
    }
    return out;
}

template <class Texts>
QStringList listOfTexts(const Texts& texts) {
    QStringList out;
    for (const auto& text : texts) out.push_back(bridge::toQString(text));
    return out;
}

}  // namespace bridge::mail::proxy
