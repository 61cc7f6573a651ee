// The account and account-profile tables as stored: defaults in memory and
// on disk, column positions per database, list columns as messages, and the
// profile's set column.
#include <gtest/gtest.h>

#include "account.h"
#include "account_profile.h"
#include "src/skeleton/account/string_set.h"
#include "tests/gem/gem_test_support.h"

namespace {

using gemtest::TestDatabase;

// A database with both tables set up, as a user database has them.
struct Tables {
    explicit Tables(const std::string& before = "") {
        // A file of the current schema version, so that set-up migrates it
        // rather than starting it anew.
        if (!before.empty()) {
            EXPECT_TRUE(db.exec(before));
            EXPECT_TRUE(db.exec("PRAGMA user_version = 1"));
        }
        wan::Account::registerClass(db.context);
        wan::AccountProfile::registerClass(db.context);
        db.context->setLatestVersion(1);
        db.context->setMinimumVersion(1);
        auto result = db.context->setupWithTableMigrationCB([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            EXPECT_TRUE(wan::Account::setupTable(db.context, c));
            EXPECT_TRUE(wan::AccountProfile::setupTable(db.context, c));
        });
        EXPECT_TRUE(result.committed()) << result.message;
    }

    template <class Row>
    bool insert(const std::shared_ptr<Row>& row) {
        bool ok = false;
        db.context->executeReadWriteAndWait([&](const auto& c) { ok = row->insertObject(c); });
        return ok;
    }

    std::string text(const std::string& sql) {
        std::string value;
        db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            if (auto q = c->query(sql); q && q->next()) value = q->stringValueAtIndex(0);
        });
        return value;
    }

    std::string blob(const std::string& sql) {
        std::string value;
        db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            if (auto q = c->query(sql); q && q->next()) {
                auto range = q->blobValueAtIndex(0);
                value.assign(static_cast<const char*>(range.data), range.size);
            }
        });
        return value;
    }

    TestDatabase db;
};

TEST(AccountTable, FreshRowsHoldTheDeclaredDefaultsInMemoryAsOnDisk) {
    Tables tables;
    auto row = std::make_shared<wan::MutableAccount>(tables.db.context);
    row->setEmail("ada@quenrak.test");
    row->setAccessToken("at-QSECRET-1");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before the insert" : "after the insert");
        EXPECT_EQ(row->providerType(), 9);
        EXPECT_TRUE(row->isEnableCertificateCheck());
        EXPECT_FALSE(row->allowInvalidCertificate());
        EXPECT_EQ(row->retrievalStatus(), 0);
        if (pass == 0) {
            ASSERT_TRUE(tables.insert(row));
        }
    }
    const std::string where = " FROM Account WHERE rid = " + std::to_string(row->rid());
    EXPECT_EQ(tables.db.scalar("SELECT providerType" + where), 9);
    EXPECT_EQ(tables.db.scalar("SELECT isEnableCertificateCheck" + where), 1);
    EXPECT_EQ(tables.db.scalar("SELECT allowInvalidCertificate" + where), 0);
    EXPECT_EQ(tables.db.scalar("SELECT count(*)" + where + " AND userID = '' AND mailboxName = ''"), 1);
    EXPECT_EQ(tables.db.scalar("SELECT count(*)" + where +
                               " AND typeof(aliasList) = 'blob' AND length(aliasList) = 0 AND length(popAccounts) = 0"
                               " AND length(smtpAccounts) = 0 AND length(capabilities) = 0"),
              1);
    auto read = wan::Account::objectWithRID(row->rid(), tables.db.context);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->providerType(), 9);
    EXPECT_TRUE(read->isEnableCertificateCheck());
    // A column another writer left NULL reads as zero: the default is the
    // schema's, not a reader's guess.
    ASSERT_TRUE(tables.db.exec("UPDATE Account SET providerType = NULL"));
    auto nulled = wan::Account::objectWithRID(row->rid(), tables.db.context);
    EXPECT_EQ(nulled->providerType(), 0);
}

TEST(AccountTable, EachDatabaseIsReadThroughItsOwnColumnOrder) {
    // An older file: a few columns, in an order of its own; set-up adds the
    // rest at the end.
    Tables older("CREATE TABLE Account (email TEXT, rid INTEGER PRIMARY KEY AUTOINCREMENT, accessToken TEXT)");
    Tables current;
    const auto older_positions = older.db.context->columnPositions(wan::Account::kClassID);
    const auto current_positions = current.db.context->columnPositions(wan::Account::kClassID);
    ASSERT_TRUE(older_positions && current_positions);
    ASSERT_NE(*older_positions, *current_positions);
    struct Case {
        Tables* tables;
        const char* email;
    };
    for (const Case& c : {Case{&older, "old@quenrak.test"}, Case{&current, "new@quenrak.test"}}) {
        auto row = std::make_shared<wan::MutableAccount>(c.tables->db.context);
        row->setEmail(c.email);
        row->setUserID(std::string("uid-") + c.email);
        row->setRetrievalStatus(-2);
        row->setCapabilities({7});
        ASSERT_TRUE(c.tables->insert(row));
    }
    // Whichever database was set up last, each reads its own rows right.
    for (const Case& c : {Case{&older, "old@quenrak.test"}, Case{&current, "new@quenrak.test"}}) {
        SCOPED_TRACE(c.email);
        const auto rows = c.tables->text("SELECT email FROM Account");
        EXPECT_EQ(rows, c.email);
        std::shared_ptr<wan::Account> read;
        c.tables->db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& conn) {
            auto all = wan::Account::allObjects(conn);
            if (!all.empty()) read = all.front();
        });
        ASSERT_TRUE(read);
        EXPECT_EQ(read->email(), c.email);
        EXPECT_EQ(read->userID(), std::string("uid-") + c.email);
        EXPECT_EQ(read->retrievalStatus(), -2);
        EXPECT_EQ(read->capabilities(), std::vector<int32_t>{7});
        EXPECT_EQ(read->providerType(), 9);
    }
}

TEST(AccountTable, ListColumnsAreStoredAsTheMessageWithOnlyTheirOwnField) {
    Tables tables;
    auto row = std::make_shared<wan::MutableAccount>(tables.db.context);
    row->setCapabilities({3, 1});
    row->setAliasList({"a@quenrak.test", "", "b@quenrak.test"});
    ASSERT_TRUE(tables.insert(row));
    const std::string where = " FROM Account WHERE rid = " + std::to_string(row->rid());
    // Field 45, packed: tag, length, then the varints.
    EXPECT_EQ(tables.blob("SELECT capabilities" + where), std::string("\xEA\x02\x02\x03\x01", 5));
    wan::AccountMessage aliases;
    ASSERT_TRUE(aliases.ParseFromString(tables.blob("SELECT aliasList" + where)));
    std::vector<const google::protobuf::FieldDescriptor*> set;
    aliases.GetReflection()->ListFields(aliases, &set);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0]->number(), 20);
    EXPECT_EQ(aliases.aliaslist_size(), 3);

    auto read = wan::Account::objectWithRID(row->rid(), tables.db.context);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->capabilities(), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(read->aliasList(), (std::vector<std::string>{"a@quenrak.test", "", "b@quenrak.test"}));
    // A stored value with other fields besides its own reads without
    // complaint; one that does not parse keeps what was read.
    wan::AccountMessage mixed;
    mixed.add_popaccounts("pop@quenrak.test");
    mixed.set_email("noise");
    tables.db.context->executeReadWriteAndWait([&](const auto& c) {
        auto q = c->query("UPDATE Account SET popAccounts = ?, smtpAccounts = ? WHERE rid = ?");
        const std::string bytes = mixed.SerializeAsString();
        q->bindBlob(bytes.data(), bytes.size());
        q->bindBlob("\xff\xff\xff", 3);
        q->bind(row->rid());
        EXPECT_TRUE(q->execute());
    });
    std::shared_ptr<wan::Account> reread;
    tables.db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Account::queryWithCondition("rid = ?", c);
        q->bind(row->rid());
        if (q->next()) reread = wan::Account::objectFromQuery(q, 0, false);
    });
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->popAccounts(), std::vector<std::string>{"pop@quenrak.test"});
    EXPECT_TRUE(reread->smtpAccounts().empty());
}

TEST(AccountTable, StatementsAreTheStoredFormatsTexts) {
    const std::string& schema = wan::Account::tableSchema();
    EXPECT_EQ(schema.rfind("CREATE TABLE IF NOT EXISTS Account ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, "
                           "'userID'\t\tTEXT, 'masterAccount'\t\tTEXT,",
                           0),
              0u);
    const std::string end = "'allowInvalidCertificate'\t\tINTEGER DEFAULT 0, 'mailboxName'\t\tTEXT, "
                            "'refreshTokenType'\t\tINTEGER);";
    EXPECT_EQ(schema.substr(schema.size() - end.size()), end);
    EXPECT_NE(schema.find("'outgingSSL'\t\tINTEGER"), std::string::npos);
    EXPECT_EQ(wan::Account::tableColumns().size(), 52u);
    EXPECT_TRUE(wan::Account::tableIndexes().empty());
    EXPECT_EQ(wan::Account::insertStatement().rfind("INSERT INTO Account ('rid', 'userID', 'masterAccount', ", 0), 0u);
    EXPECT_EQ(wan::AccountProfile::tableSchema(),
              "CREATE TABLE IF NOT EXISTS AccountProfile ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT, 'aliases'\t\tBLOB, "
              "'avatarAddr'\t\tTEXT, 'itemId'\t\tTEXT, 'email'\t\tTEXT, 'name'\t\tTEXT, 'defaultName'\t\tTEXT, "
              "'mailDisplayName'\t\tTEXT, 'departmentId'\t\tTEXT, 'faceCertifyEnabled'\t\tINTEGER, "
              "'loadFaceCertify'\t\tINTEGER, 'popAccounts'\t\tBLOB, 'smtpAccounts'\t\tBLOB, 'friendDomains'\t\tBLOB, "
              "'limitAttachMaxSize'\t\tINTEGER, 'limitRecipientCount'\t\tINTEGER);");
    EXPECT_EQ(wan::Account::classID(), 2u);
    EXPECT_EQ(wan::AccountProfile::classID(), 3u);
}

TEST(AccountTable, AMutableCopyChangesOnlyItselfAndKeyValuesAnswerTheStoredRow) {
    Tables tables;
    auto row = std::make_shared<wan::MutableAccount>(tables.db.context);
    row->setEmail("ada@quenrak.test");
    row->setRefreshToken("rt-QSECRET-old");
    ASSERT_TRUE(tables.insert(row));
    auto stored = wan::Account::objectWithRID(row->rid(), tables.db.context);
    auto copy = stored->mutableCopy();
    copy->setRefreshToken("rt-QSECRET-new");
    auto second = copy->mutableCopy();
    second->setEmail("other@quenrak.test");
    EXPECT_EQ(copy->refreshToken(), "rt-QSECRET-new");
    EXPECT_EQ(copy->email(), "ada@quenrak.test");
    EXPECT_EQ(second->refreshToken(), "rt-QSECRET-new");
    EXPECT_EQ(copy->valueForKey("refreshToken").stringValue(), "rt-QSECRET-old");
    EXPECT_EQ(copy->valueForKey("providerType").intValue(), 9);
    EXPECT_EQ(copy->valueForKey("capabilities").type(), acd::ACDVariant::Null);
    EXPECT_EQ(copy->valueForKey("nope").type(), acd::ACDVariant::Null);
    EXPECT_EQ(stored->refreshToken(), "rt-QSECRET-old");
}

TEST(AccountTable, TokensAndPasswordsAreMaskedInAnyLogLineWhileARowHoldsThem) {
    const std::string line = "GET /v1/at-QSECRET-9/x refresh rt-QSECRET-9 pass pw-QSECRET-9";
    {
        Tables tables;
        auto row = std::make_shared<wan::MutableAccount>(tables.db.context);
        row->setEmail("ada@quenrak.test");
        row->setAccessToken("at-QSECRET-9");
        row->setRefreshToken("rt-QSECRET-9");
        row->setIncomingPassword("pw-QSECRET-9");
        ASSERT_TRUE(tables.insert(row));
        const uint64_t rid = row->rid();
        row.reset();
        auto read = wan::Account::objectWithRID(rid, tables.db.context);  // as at the next start
        ASSERT_TRUE(read);
        EXPECT_EQ(zorvel::RedactSecrets(line), "GET /v1/***/x refresh *** pass ***");
        auto changed = read->mutableCopy();
        changed->setAccessToken("at-QSECRET-10");  // a refreshed token
        read.reset();
        EXPECT_EQ(zorvel::RedactSecrets("new at-QSECRET-10 old at-QSECRET-9"), "new *** old ***");
    }
    // The database and every row of it gone (a sign-out), nothing is masked.
    EXPECT_EQ(zorvel::RedactSecrets(line), line);
}

TEST(AccountProfileTable, SetAndListColumnsReadBackAsTheirKinds) {
    Tables tables;
    auto profile = std::make_shared<wan::MutableAccountProfile>(tables.db.context);
    profile->setItemId("p-1");
    profile->setAliases({"x@quenrak.test"});
    profile->setLimitAttachMaxSize(int64_t{5} << 33);
    ASSERT_TRUE(tables.insert(profile));
    wan::AccountProfileMessage domains;
    domains.add_frienddomains("quenrak.test");
    domains.add_frienddomains("quenrak.test");
    domains.add_frienddomains("example.com");
    tables.db.context->executeReadWriteAndWait([&](const auto& c) {
        auto q = c->query("UPDATE AccountProfile SET friendDomains = ?, popAccounts = NULL, faceCertifyEnabled = 2");
        const std::string bytes = domains.SerializeAsString();
        q->bindBlob(bytes.data(), bytes.size());
        EXPECT_TRUE(q->execute());
    });
    auto read = wan::AccountProfile::objectWithRID(profile->rid(), tables.db.context);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->friendDomains().size(), 2u);
    EXPECT_EQ(read->friendDomains().count("quenrak.test"), 1u);
    EXPECT_TRUE(read->popAccounts().empty());
    EXPECT_TRUE(read->faceCertifyEnabled());
    EXPECT_EQ(read->limitAttachMaxSize(), int64_t{5} << 33);
    EXPECT_EQ(read->aliases(), std::vector<std::string>{"x@quenrak.test"});
    const auto set = wan::StringSetFromRepeatedField(domains.frienddomains());
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
