// The interfaces through which the user interface reaches the push channel:
// an account's push settings, the push facade, and the instructions of the
// service that the application carries out (uploading the log archive).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace zorvel_gen {

// One account's push settings. The getters load the settings row on first
// use; the setters change it in memory; `Sync` sends the changed settings
// to the service, or fetches them when nothing changed, and answers once.
class PushConfiguration {
public:
    virtual ~PushConfiguration() = default;
    virtual bool enablePush() = 0;
    virtual void setEnablePush(bool value) = 0;
    virtual bool enablePushDnd() = 0;
    virtual void setEnablePushDnd(bool value) = 0;
    virtual int64_t dndStart() = 0;
    virtual void setDndStart(int64_t value) = 0;
    virtual int64_t dndDuration() = 0;
    virtual void setDndDuration(int64_t value) = 0;
    virtual int32_t timeZone() = 0;
    virtual void setTimeZone(int32_t value) = 0;
    virtual bool showBadge() = 0;
    virtual void setShowBadge(bool value) = 0;
    virtual void setPushFoldersChanged(bool changed) = 0;
    virtual void Sync(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

// An instruction of the service, carried out by the application.
class SystemInstruction {
public:
    virtual ~SystemInstruction() = default;
    virtual int32_t type() = 0;
    virtual void ExecuteInstruction(const std::string& address, const std::string& params) = 0;
};

// The process-wide push channel.
class PushService {
public:
    virtual ~PushService() = default;
    // Hands a platform push payload to the modules; answers its "MsgType".
    virtual int32_t ReceivePayload(const std::string& payload, int32_t action) = 0;
    virtual void StartPushService(const std::string& address) = 0;
    virtual void StopPushService(const std::string& address) = 0;
    virtual void AddSystemInstruction(const std::shared_ptr<SystemInstruction>& instruction) = 0;
    virtual void BindAPNSDeviceToken(const std::shared_ptr<User>& user, const std::string& token,
                                     const std::string& pelgrid, const std::string& rqDeviceId,
                                     const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void UnBindAPNSDeviceToken(const std::shared_ptr<User>& user, const std::string& token,
                                       const std::string& pelgrid, const std::string& rqDeviceId,
                                       const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

}  // namespace zorvel_gen
