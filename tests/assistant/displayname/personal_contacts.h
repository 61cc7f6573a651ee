// The mail-common and contact tables on a signed-in account's database, set
// up as the two kits set them up, with one personal contact folder (type
// 100) and contacts stored in it: what the contact module's local search
// reads.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "contact.h"
#include "folder.h"
#include "gem/context.h"
#include "src/contact/service/contact_persistent_service.h"
#include "src/mail_common/root/common_biz_persistent_service.h"

namespace quenrak::test {

class PersonalContacts {
public:
    explicit PersonalContacts(std::shared_ptr<gem::Context> database) : database_(std::move(database)) {
        wan::CommonBizPersistentService().RegisterTables(database_);
        wan::ContactPersistentService().RegisterTables(database_);
        database_->executeReadWriteAndWait([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            EXPECT_TRUE(wan::CommonBizPersistentService::SetupAllTables(database_, c));
            EXPECT_TRUE(wan::ContactPersistentService::SetupAllTables(database_, c));
            auto folder = std::make_shared<wan::MutableFolder>(database_);
            folder->setType(100);
            folder->setFolderID("9");
            folder->setName("ungrouped");
            EXPECT_TRUE(folder->insertObject(c));
            folderRID_ = folder->rid();
        });
    }

    void add(const std::string& email, const std::string& displayName, const std::string& name) {
        database_->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto contact = std::make_shared<wan::MutableContact>(database_);
            contact->setEmail(email);
            contact->setDisplayName(displayName);
            contact->setName(name);
            contact->setFolderRID(folderRID_);
            EXPECT_TRUE(contact->insertObject(c)) << email;
        });
    }

private:
    const std::shared_ptr<gem::Context> database_;
    uint64_t folderRID_ = 0;
};

}  // namespace quenrak::test
