// The Qt face of face certification and of the feedback service. Answers
// reach their blocks on the GUI thread, once, and nothing reaches a
// receiver that is gone; a throw of the core is answered as
// WANError(-1, what, "exception") where the operation has a failure path.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "assistant/face/face_auth.h"
#include "assistant/feedback/zorvel_gen/feedback.h"
#include "bridge/account/login_values.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_account.h"
#include "bridge/user/wan_user.h"

class WANSystemInstruction;

// The certify parameters with the code (0: success) and message: the
// answer of the face service's callback, taken as a block with its
// receiver, as every answer of this bridge is (an interface of one
// operation and an adaptor over a block would only wrap the block).
using WANFaceInitBlock = std::function<void(const WANFaceCertParams& params, qint64 code, const QString& message)>;

class WANFaceAuth {
public:
    static const QStringList& operationNames();
    static std::shared_ptr<WANFaceAuth> GetInstance();
    explicit WANFaceAuth(std::shared_ptr<zorvel_gen::FaceAuth> core) : core_(std::move(core)) {}

    void BindUser(const WANUser& user, const QString& certNo, const QString& name, QObject* receiver,
                  WANFaceInitBlock callback);
    void UnbindUser(const WANUser& user, QObject* receiver, WANFaceInitBlock callback);
    void Verify(const WANUser& user, const QString& result, QObject* receiver, bridge::StatusBlock callback);
    void InitFaceCert(const QString& email, const QString& deviceId, QObject* receiver, WANFaceInitBlock callback);

private:
    const std::shared_ptr<zorvel_gen::FaceAuth> core_;
};

class WANFeedback {
public:
    using DoneBlock = std::function<void()>;
    using ErrorBlock = std::function<void(const WANError&)>;

    static const QStringList& operationNames();
    static void Install();
    // Null before the first account has loaded.
    static std::shared_ptr<WANFeedback> shared();
    explicit WANFeedback(std::shared_ptr<zorvel_gen::Feedback> core) : core_(std::move(core)) {}

    // The service's system instruction, for the push service
    // (`WANPushService::AddSystemInstruction`); null without one, the same
    // one while it is held.
    std::shared_ptr<WANSystemInstruction> getFeedbackInstruction();
    std::shared_ptr<WANICancel> uploadFile(const QString& file, const WANAccount& account, QObject* receiver,
                                           DoneBlock success, ErrorBlock failure);
    std::shared_ptr<WANICancel> uploadFileAndContent(const QString& file, const QString& content,
                                                     const WANAccount& account, QObject* receiver, DoneBlock success,
                                                     ErrorBlock failure);
    std::shared_ptr<WANICancel> uploadCrashReport(const QString& file, const WANAccount& account, QObject* receiver,
                                                  DoneBlock success, ErrorBlock failure);

private:
    const std::shared_ptr<zorvel_gen::Feedback> core_;
};
