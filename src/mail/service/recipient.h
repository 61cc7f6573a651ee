// `wan::Recipient`: one row of a sent mail's recipient list as the user
// interface shows it, built from a MailReceiver row by the list's builder
// (`Recipient::RecipientBuilder`). Name, address and position are copied
// when the object is built; type and delivery state are read from the row
// each time. The list models see the row's columns through `valueForKey`.
//
// Threads: immutable but for the row it shares; any thread may read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "mail_receiver.h"
#include "src/mail_common/zorvel_gen/recipients.h"

namespace wan {

class Recipient final : public zorvel_gen::Recipient, public acd::IACDKV {
public:
    class RecipientBuilder final : public acd::ModelBuilderEx {
    public:
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;
    };

    explicit Recipient(std::shared_ptr<MailReceiver> receiver);

    std::string name() override { return name_; }
    std::string email() override { return email_; }
    int32_t position() override { return position_; }
    int32_t type() override { return receiver_ ? receiver_->receiverType() : 0; }
    int32_t status() override { return receiver_ ? receiver_->deliverStatus() : 0; }
    bool isValid() override { return receiver_ != nullptr; }
    // A delivery row is the service's record; the view cannot remove it.
    void Delete() override {}

    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "Recipient"; }

private:
    const std::shared_ptr<MailReceiver> receiver_;
    const std::string email_;
    const std::string name_;
    const int32_t position_;
};

}  // namespace wan
