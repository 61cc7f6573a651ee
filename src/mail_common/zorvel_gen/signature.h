// The generated interfaces of compose signatures: one signature and the
// signature list of an account.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"
#include "src/mail_common/zorvel_gen/attachments.h"

namespace zorvel_gen {

class Signature {
public:
    virtual ~Signature() = default;

    virtual std::string itemId() = 0;
    virtual std::string body() = 0;
    virtual void setBody(const std::string& body) = 0;
    virtual bool isLocal() = 0;
    virtual bool needSync() = 0;
    virtual std::string signatureTitle() = 0;
    virtual void setSignatureTitle(const std::string& title) = 0;
    virtual void setIsForNew(bool value) = 0;
    virtual void setIsForResponse(bool value) = 0;
    virtual bool isForNew() = 0;
    virtual bool isForResponse() = 0;
    virtual bool hasResource() = 0;
    virtual std::shared_ptr<Attachments> resources() = 0;
    virtual void Save() = 0;
};

class Signatures {
public:
    virtual ~Signatures() = default;

    virtual int32_t count() = 0;
    virtual std::shared_ptr<Signature> item(int32_t index) = 0;
    virtual bool hasLocal() = 0;
    virtual std::string defaultSignatureId() = 0;
    virtual void setDefaultSignatureId(const std::string& id) = 0;
    virtual bool autoSelect() = 0;
    virtual void setAutoSelect(bool value) = 0;
    virtual void Ready(const std::shared_ptr<BaseCallback>& callback) = 0;
    virtual void Sync(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<Signature> GetSignature(const std::string& itemId) = 0;
    virtual std::shared_ptr<Signature> GetSignatureForNew() = 0;
    virtual std::shared_ptr<Signature> GetSignatureForReply() = 0;
    virtual std::shared_ptr<Signature> CreateSignature(const std::string& title) = 0;
    virtual void ChangeSignatureForResponse(const std::shared_ptr<Signature>& signature) = 0;
    virtual void ChangeSignatureForNew(const std::shared_ptr<Signature>& signature) = 0;
    virtual void DeleteSignature(const std::shared_ptr<Signature>& signature,
                                 const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

}  // namespace zorvel_gen
