// The view objects the mail service's lists and queries hand out: a mail
// (`wan::MailItem`, src/mail/item/mail_item.h), a conversation
// (`wan::Conversation`, src/mail/item/conversation.h) and a tag
// (`wan::TagItem`, here), each over one row of the user's database, with
// the builders through which the live lists make them.
//
// Threads: a tag item never changes after construction; the builders run on
// a list's read queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "mail.h"
#include "session.h"
#include "tag.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

class TagItem final : public zorvel_gen::TagItem, public acd::IACDKV {
public:
    class TagItemBuilder final : public acd::ModelBuilderEx {
    public:
        TagItemBuilder(std::shared_ptr<Account> account, int32_t mode) : account_(std::move(account)), mode_(mode) {}
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::shared_ptr<Account> account_;
        const int32_t mode_;
    };

    TagItem(std::shared_ptr<Account> account, std::shared_ptr<Tag> row, int32_t mode)
        : account_(std::move(account)), row_(std::move(row)), mode_(mode) {}

    std::string tagId() override { return row_ ? row_->tagValue() : std::string(); }
    int64_t rid() override { return row_ ? static_cast<int64_t>(row_->rid()) : 0; }
    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "TagItem"; }
    int32_t mode() const { return mode_; }
    const std::shared_ptr<Tag>& row() const { return row_; }

private:
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<Tag> row_;
    const int32_t mode_;
};

}  // namespace wan
