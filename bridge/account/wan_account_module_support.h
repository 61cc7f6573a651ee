// The helpers of the account module's forwarders, the generated ones
// (wan_account_module_ops.cpp, from wan_account_module.proxy.json) and the
// ones written by hand in wan_account_module.cpp: the one-answer reply, the
// runners that guard a call and answer a throw once through the
// operation's failure (or, for an operation without one, its completion),
// and the answer objects of the core's callbacks.
#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "account.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/account/wan_account_sql_model.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_support.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/skeleton/account/account_module.h"

namespace bridge::account_proxy {

using bridge::rowsPresent;
using bridge::toQString;
using bridge::toStd;

inline WANError invalidArgument() { return WANError(300, QStringLiteral("invalid argument"), QString()); }

// The one end of an asynchronous operation with a success and a failure
// path: whichever comes first is delivered, later ones are dropped.
class OnceReply {
public:
    explicit OnceReply(QObject* receiver) : receiver_(receiver) {}
    template <class Work>
    void answer(Work&& work) {
        if (answered_.exchange(true)) return;
        bridge::deliver(receiver_, std::forward<Work>(work));
    }
    const bridge::Receiver& receiver() const { return receiver_; }

private:
    const bridge::Receiver receiver_;
    std::atomic<bool> answered_{false};
};
using Reply = std::shared_ptr<OnceReply>;

inline Reply replyTo(QObject* receiver) { return std::make_shared<OnceReply>(receiver); }

inline wan::AccountModule::AccountFunction accountAnswer(const Reply& reply, WANAccountModule::AccountBlock block) {
    return [reply, block](const std::shared_ptr<wan::Account>& account) {
        reply->answer([block, account = WANAccount(account)] {
            if (block) block(account);
        });
    };
}

inline wan::AccountModule::ErrorFunction errorAnswer(const Reply& reply, WANAccountModule::ErrorBlock block) {
    return [reply, block](const std::shared_ptr<zorvel_gen::Error>& error) {
        reply->answer([block, error = WANError::fromCore(error)] {
            if (block) block(error);
        });
    };
}

inline std::function<void()> doneAnswer(const Reply& reply, WANAccountModule::DoneBlock block) {
    return [reply, block] {
        reply->answer([block] {
            if (block) block();
        });
    };
}

inline void failWith(const Reply& reply, const WANAccountModule::ErrorBlock& block, const WANError& error) {
    reply->answer([block, error] {
        if (block) block(error);
    });
}

class LoginFailureAnswer final : public zorvel_gen::LoginFailureCallBack {
public:
    LoginFailureAnswer(Reply reply, WANAccountModule::LoginFailureBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::string& captchaId, const std::string& faceCertifyParam,
              const std::shared_ptr<zorvel_gen::Error>& error, const std::string& resultCode,
              const std::string& questions, const std::string& securityPhone) override {
        fail(WANLoginFailure{WANError::fromCore(error), toQString(captchaId), toQString(faceCertifyParam),
                             toQString(resultCode), toQString(questions), toQString(securityPhone)});
    }
    void fail(WANLoginFailure failure) {
        reply_->answer([block = block_, failure = std::move(failure)] {
            if (block) block(failure);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::LoginFailureBlock block_;
};

// Runs one login variant: `call(reply, failed)` starts it in the core; a
// throw is answered as a login failure, once.
template <class Call>
void runLogin(const char* operation, QObject* receiver, const WANAccountModule::LoginFailureBlock& failure,
              bool valid, Call&& call) {
    auto reply = replyTo(receiver);
    auto failed = std::make_shared<LoginFailureAnswer>(reply, failure);
    if (!valid) return failed->fail(WANLoginFailure{invalidArgument(), {}, {}, {}, {}, {}});
    bridge::guardedAsync(
        operation, [&] { call(reply, failed); },
        [&](const WANError& error) { failed->fail(WANLoginFailure{error, {}, {}, {}, {}, {}}); });
}

class LocateAnswer final : public zorvel_gen::LocateSuccessCallback {
public:
    LocateAnswer(Reply reply, WANAccountModule::TypeBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(zorvel_gen::MailAccountType type) override {
        reply_->answer([block = block_, type] {
            if (block) block(static_cast<qint64>(type));
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::TypeBlock block_;
};

class CheckTypeAnswer final : public zorvel_gen::CheckAccountTypeCallback {
public:
    CheckTypeAnswer(Reply reply, WANAccountModule::TypeBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(int64_t type) override {
        reply_->answer([block = block_, type] {
            if (block) block(type);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::TypeBlock block_;
};

class CaptchaShown final : public zorvel_gen::CaptchaSuccessCallback {
public:
    CaptchaShown(Reply reply, WANAccountModule::CaptchaBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::string& image, const std::shared_ptr<zorvel_gen::Error>& error) override {
        reply_->answer([block = block_, image = toQString(image), error = WANError::fromCore(error)] {
            if (block) block(image, error);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::CaptchaBlock block_;
};

class CaptchaRefused final : public zorvel_gen::CaptchaFailedCallback {
public:
    CaptchaRefused(Reply reply, WANAccountModule::CaptchaFailedBlock block)
        : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::shared_ptr<zorvel_gen::Error>& error, const std::string& next) override {
        fail(WANError::fromCore(error), toQString(next));
    }
    void fail(WANError error, QString next) {
        reply_->answer([block = block_, error = std::move(error), next = std::move(next)] {
            if (block) block(error, next);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::CaptchaFailedBlock block_;
};

class ChallengeAsked final : public zorvel_gen::LoginChallengeBlock {
public:
    ChallengeAsked(bridge::Receiver receiver, WANAccountModule::ChallengeBlock block)
        : receiver_(std::move(receiver)), block_(std::move(block)) {}
    void call(const zorvel_gen::LoginChallengeInput& input,
              const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) override {
        bridge::deliver(receiver_, [block = block_, input = WANLoginChallengeInput::fromCore(input),
                                    complete = WANLoginChallengeComplete::fromCore(complete)] {
            if (block) block(input, complete);
        });
    }

private:
    const bridge::Receiver receiver_;
    const WANAccountModule::ChallengeBlock block_;
};

class AvatarData final : public zorvel_gen::DataCallback {
public:
    AvatarData(Reply reply, WANAccountModule::DataBlock block) : reply_(std::move(reply)), block_(std::move(block)) {}
    void call(const std::vector<uint8_t>& data, const std::string& mimeType) override {
        reply_->answer([block = block_,
                        data = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
                        mime = toQString(mimeType)] {
            if (block) block(data, mime);
        });
    }

private:
    const Reply reply_;
    const WANAccountModule::DataBlock block_;
};

inline std::function<void(const wan::AccountModule::AccountList&)> accountListAnswer(const Reply& reply,
                                                                WANAccountModule::AccountListBlock block) {
    return [reply, block](const wan::AccountModule::AccountList& accounts) {
        reply->answer([block, accounts = WANAccount::fromCore(accounts)] {
            if (block) block(accounts);
        });
    };
}

// An operation without a failure answer ends with its completion, also
// when the core throws.
inline void failWith(const Reply& reply, const WANAccountModule::DoneBlock& block, const WANError&) {
    doneAnswer(reply, block)();
}

// Runs an operation: `call(reply)` starts it in the core; a throw is
// answered once through `failure`.
template <class Failure, class Call>
void runAccountOp(const char* operation, QObject* receiver, const Failure& failure, bool valid, Call&& call) {
    auto reply = replyTo(receiver);
    if (!valid) return failWith(reply, failure, invalidArgument());
    bridge::guardedAsync(
        operation, [&] { call(reply); }, [&](const WANError& error) { failWith(reply, failure, error); });
}

template <class Failure, class Call>
std::shared_ptr<WANICancel> runAccountOpCancel(const char* operation, QObject* receiver, const Failure& failure,
                                               bool valid, Call&& call) {
    std::shared_ptr<WANICancel> handle;
    runAccountOp(operation, receiver, failure, valid,
                 [&](const Reply& reply) { handle = WANICancel::fromCore(call(reply)); });
    return handle;
}

// A captcha operation: a throw is answered as a refusal with no next
// session, once.
template <class Call>
std::shared_ptr<WANICancel> runCaptcha(const char* operation, QObject* receiver,
                                       const WANAccountModule::CaptchaFailedBlock& failure, bool valid, Call&& call) {
    auto reply = replyTo(receiver);
    auto refused = std::make_shared<CaptchaRefused>(reply, failure);
    if (!valid) {
        refused->fail(invalidArgument(), QString());
        return nullptr;
    }
    std::shared_ptr<WANICancel> handle;
    bridge::guardedAsync(
        operation, [&] { handle = WANICancel::fromCore(call(reply, refused)); },
        [&](const WANError& error) { refused->fail(error, QString()); });
    return handle;
}

template <class Model, class List>
std::unique_ptr<Model> modelOf(List list) {
    if (!list) return nullptr;
    return std::make_unique<Model>(std::move(list));
}

}  // namespace bridge::account_proxy
