#include "bridge/assistant/wan_face_feedback.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/mail_common/wan_mail_root.h"

// The forwarders that follow the rules are generated (wan_face_feedback_ops.cpp,
// from wan_face_feedback.proxy.json); here are the face check's verification,
// answered unlogged, and the kits' one proxies.

std::shared_ptr<WANFaceAuth> WANFaceAuth::GetInstance() {
    static const auto proxy = std::make_shared<WANFaceAuth>(zorvel_gen::FaceAuth::GetInstance());
    return proxy;
}

void WANFaceAuth::Verify(const WANUser& user, const QString& result, QObject* receiver, bridge::StatusBlock callback) {
    auto closure = bridge::statusClosure(receiver, std::move(callback));
    try {
        core_->Verify(user.toCore(), bridge::toStd(result), closure);
    } catch (const std::exception& exception) {
        bridge::failWith(closure, WANError::fromException(exception));
    } catch (...) {
        bridge::failWith(closure, WANError::fromUnknownException());
    }
}

std::shared_ptr<WANFeedback> WANFeedback::shared() {
    auto core = bridge::guarded("shared", [] { return zorvel_gen::Feedback::shared(); });
    if (!core) return nullptr;
    return bridge::proxyOf<WANFeedback>(core);
}

std::shared_ptr<WANSystemInstruction> WANFeedback::getFeedbackInstruction() {
    auto core = bridge::guarded("getFeedbackInstruction", [&] { return core_->getFeedbackInstruction(); });
    return bridge::proxyOf<WANSystemInstruction, WANCoreSystemInstruction>(core);
}

