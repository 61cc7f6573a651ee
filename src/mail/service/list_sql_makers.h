// The statements of the mail kit's joined and unread lists.
//
// - `SessionInFolderSQLMaker`: the conversations of one folder, through
//   SessionFolderRelation.
// - `MailTagSQLMaker`: the rows of "Mail" or "Session" that carry one tag,
//   through MailTagRelation or SessionTagRelation, one row each however many
//   relation rows name it (GROUP BY T.rid).
// - `UnreadMailSQLMaker` (and `UnreadTagMailSQLMaker` for the mails of one
//   tag): a list of unread mails in which a mail already listed stays after
//   it was read, as long as it meets the looser keep condition (still in the
//   folder, still carrying the tag), so that the mail the user is reading
//   does not vanish under them.
//
// Folder rids are numbers and written into the text. A tag value comes from
// the service or the user: it is written as an SQL string literal with each
// single quote doubled, so it always matches exactly that value and never
// ends the literal. The anchor's sort values stay "?" placeholders, appended
// to `parameters` in text order (none of these makers' conditions holds a
// placeholder of its own).
//
// Threads: built on the caller's thread and handed to one list model, which
// calls it only on its read queue, where it also keeps its set of listed
// rids (read by the unread makers); no lock is taken.
#pragma once

#include <cstdint>
#include <string>

#include "acd/sql_maker.h"

namespace wan {

class SessionInFolderSQLMaker final : public acd::SQLMaker {
public:
    SessionInFolderSQLMaker(const std::string& tableName, const std::string& filterCondition,
                            const std::string& sortTerms, int64_t folderRid)
        : acd::SQLMaker(tableName, filterCondition, sortTerms), folderRid_(folderRid) {}

    std::string windowSQL(const std::shared_ptr<gem::ReadConnection>& connection, int64_t limit,
                          const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;
    std::string refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>& connection,
                           const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;

private:
    const int64_t folderRid_;
};

// The relation table is the table's name + "TagRelation", its row column the
// table's name in lower case + "Rid" ("Mail": MailTagRelation.mailRid).
class MailTagSQLMaker final : public acd::SQLMaker {
public:
    MailTagSQLMaker(const std::string& tableName, const std::string& filterCondition, const std::string& sortTerms,
                    const std::string& tagValue);

    std::string windowSQL(const std::shared_ptr<gem::ReadConnection>& connection, int64_t limit,
                          const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;
    std::string refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>& connection,
                           const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;

private:
    const std::string tagValue_;
    const std::string relationTable_;
    const std::string relationColumn_;
};

}  // namespace wan

// The unread mails of a condition on table "Mail". The window is the plain
// one of `acd::SQLMaker`; the refresh of changed rows also returns the
// listed ones that still meet `keepCondition`, wherever they now sort.
class UnreadMailSQLMaker : public acd::SQLMaker {
public:
    UnreadMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms);

    std::string refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>& connection,
                           const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;

    // Set by the creator right after construction ("1=1": every listed mail
    // stays). It must not be empty once the list runs: the refresh of a
    // listed row would not parse.
    std::string keepCondition;
};

// The unread mails of one tag: a listed mail stays while it carries the tag.
class UnreadTagMailSQLMaker final : public acd::SQLMaker {
public:
    UnreadTagMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms,
                          const std::string& tagValue);

    std::string windowSQL(const std::shared_ptr<gem::ReadConnection>& connection, int64_t limit,
                          const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;
    std::string refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>& connection,
                           const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;

private:
    const std::string tagValue_;
};
