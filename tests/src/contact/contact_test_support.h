// A user database with the mail-common tables and the contact kit's tables
// and triggers, set up by the kit's table step, and small builders of
// contact-folder and contact rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "bad_key_value.h"
#include "contact.h"
#include "folder.h"
#include "gem/context.h"
#include "src/contact/service/contact_persistent_service.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace contacttest {

struct ContactTables {
    static constexpr const char* kName = "contact";
    static void Register(const std::shared_ptr<gem::Context>& context) {
        wan::ContactPersistentService().RegisterTables(context);
    }
    static bool Setup(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c) {
        return wan::ContactPersistentService::SetupAllTables(context, c);
    }
};
using ContactDatabase = mailcommontest::KitDatabase<ContactTables>;

// Inserts a folder row of `type` with the service id `folderId`; answers its rid.
inline uint64_t addFolder(ContactDatabase& db, int32_t type, const std::string& folderId, const std::string& name = "") {
    uint64_t rid = 0;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto folder = std::make_shared<wan::MutableFolder>(db.context);
        folder->setType(type);
        folder->setFolderID(folderId);
        folder->setName(name.empty() ? folderId : name);
        ASSERT_TRUE(folder->insertObject(c));
        rid = folder->rid();
    });
    return rid;
}

// Inserts a contact in the folder with `extensions` extension rows (flag 1,
// values "<email>#<n>"); answers its rid.
inline uint64_t addContact(ContactDatabase& db, uint64_t folderRID, const std::string& email, int extensions = 0,
                           const std::string& itemID = "") {
    uint64_t rid = 0;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto contact = std::make_shared<wan::MutableContact>(db.context);
        contact->setEmail(email);
        contact->setName(email);
        contact->setItemID(itemID);
        contact->setFolderRID(folderRID);
        ASSERT_TRUE(contact->insertObject(c));
        rid = contact->rid();
        for (int n = 0; n < extensions; ++n) {
            auto field = std::make_shared<wan::MutableBadKeyValue>(db.context);
            field->setFlag(1);
            field->setKey("email");
            field->setValue(email + "#" + std::to_string(n));
            field->setBelongToRID(rid);
            ASSERT_TRUE(field->insertObject(c));
        }
    });
    return rid;
}

}  // namespace contacttest
