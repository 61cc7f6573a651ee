#include "bridge/assistant/wan_face_feedback.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/reply.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "src/skeleton/sdk/cb_wrapper.h"

// The feedback's forwarders are generated (wan_face_feedback_ops.cpp, from
// wan_face_feedback.proxy.json); here are the face checks and the kit's one
// proxies.

namespace {

// The one end of an operation: its first answer is delivered, later ones
// are dropped.
using FaceFeedbackReply = bridge::Reply;

using CoreFaceInit = wan::_cbwrapper<zorvel_gen::FaceInitCallback, void, const zorvel_gen::FaceCertParams&, int64_t,
                                     const std::string&>;

std::pair<std::shared_ptr<FaceFeedbackReply>, std::shared_ptr<zorvel_gen::FaceInitCallback>> faceAnswer(
    QObject* receiver, WANFaceInitBlock block) {
    auto reply = std::make_shared<FaceFeedbackReply>(receiver);
    auto callback = std::make_shared<CoreFaceInit>(
        [reply, block](const zorvel_gen::FaceCertParams& p, int64_t code, const std::string& message) {
            reply->answer([block, params = WANFaceCertParamsValue{bridge::toQString(p.appId), bridge::toQString(p.sign),
                                                                  bridge::toQString(p.params)},
                           code, message = bridge::toQString(message)] {
                if (block) block(params, code, message);
            });
        });
    return {reply, callback};
}

template <class Call>
void guardedFace(const char* operation, const std::shared_ptr<FaceFeedbackReply>& reply, WANFaceInitBlock block,
                 Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const std::exception& exception) {
        const WANError error = WANError::fromException(exception);
        bridge::logException(operation, error);
        reply->answer([block, error] {
            if (block) block({}, error.code(), error.message());
        });
    }
}

}  // namespace

std::shared_ptr<WANFaceAuth> WANFaceAuth::GetInstance() {
    static const auto proxy = std::make_shared<WANFaceAuth>(zorvel_gen::FaceAuth::GetInstance());
    return proxy;
}

void WANFaceAuth::BindUser(const WANUser& user, const QString& certNo, const QString& name, QObject* receiver,
                           WANFaceInitBlock callback) {
    auto answer = faceAnswer(receiver, callback);
    auto reply = answer.first;
    auto core = answer.second;
    guardedFace("BindUser", reply, callback,
                [&] { core_->BindUser(user.toCore(), bridge::toStd(certNo), bridge::toStd(name), core); });
}

void WANFaceAuth::UnbindUser(const WANUser& user, QObject* receiver, WANFaceInitBlock callback) {
    auto answer = faceAnswer(receiver, callback);
    auto reply = answer.first;
    auto core = answer.second;
    guardedFace("UnbindUser", reply, callback, [&] { core_->UnbindUser(user.toCore(), core); });
}

void WANFaceAuth::Verify(const WANUser& user, const QString& result, QObject* receiver, bridge::StatusBlock callback) {
    auto closure = bridge::statusClosure(receiver, std::move(callback));
    try {
        core_->Verify(user.toCore(), bridge::toStd(result), closure);
    } catch (const std::exception& exception) {
        bridge::failWith(closure, WANError::fromException(exception));
    }
}

void WANFaceAuth::InitFaceCert(const QString& email, const QString& deviceId, QObject* receiver,
                               WANFaceInitBlock callback) {
    auto answer = faceAnswer(receiver, callback);
    auto reply = answer.first;
    auto core = answer.second;
    guardedFace("InitFaceCert", reply, callback,
                [&] { core_->InitFaceCert(bridge::toStd(email), bridge::toStd(deviceId), core); });
}

std::shared_ptr<WANFeedback> WANFeedback::shared() {
    auto core = bridge::guarded("shared", [] { return zorvel_gen::Feedback::shared(); });
    if (!core) return nullptr;
    static auto* const cache = new bridge::ProxyCache<WANFeedback, zorvel_gen::Feedback>;
    return cache->get(core, [](const std::shared_ptr<zorvel_gen::Feedback>& c) { return std::make_shared<WANFeedback>(c); });
}

std::shared_ptr<WANSystemInstruction> WANFeedback::getFeedbackInstruction() {
    auto core = bridge::guarded("getFeedbackInstruction", [&] { return core_->getFeedbackInstruction(); });
    return core ? std::make_shared<WANCoreSystemInstruction>(std::move(core)) : nullptr;
}

