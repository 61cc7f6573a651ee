// The statements of the mail service's joined and unread lists.
//
// - `SessionInFolderSQLMaker`: the conversations of one folder, through
//   SessionFolderRelation.
// - `MailTagSQLMaker`: the rows of "Mail" or "Session" that carry one tag,
//   through MailTagRelation or SessionTagRelation, one row each.
// - `UnreadMailSQLMaker` (and `UnreadTagMailSQLMaker` for the mails of one
//   tag): a list of unread mails in which a listed mail stays after it was
//   read while it still meets the base condition, so that the row the user
//   is reading does not vanish under them.
//
// Folder rids are numbers and written into the text; tag values are bound
// (their placeholder comes first among the maker's parameters). As every
// maker, built on the caller's thread and then used on its list's read
// queue only.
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

class MailTagSQLMaker final : public acd::SQLMaker {
public:
    MailTagSQLMaker(const std::string& tableName, const std::string& filterCondition, const std::string& sortTerms,
                    std::string tagValue);

    std::string windowSQL(const std::shared_ptr<gem::ReadConnection>& connection, int64_t limit,
                          const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;
    std::string refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>& connection,
                           const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;

private:
    std::string joined(const std::string& rowFilter, const std::string& positionFilter) const;

    const std::string tagValue_;
    std::string relationTable_;
    std::string relationColumn_;
};

class UnreadMailSQLMaker : public acd::SQLMaker {
public:
    UnreadMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms);

    // What keeps a listed row listed ("1=1": every listed row stays).
    void setBaseCondition(const std::string& condition) { baseCondition_ = condition; }
    const std::string& baseCondition() const { return baseCondition_; }

    std::string windowSQL(const std::shared_ptr<gem::ReadConnection>& connection, int64_t limit,
                          const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;
    std::string refreshSQL(const std::set<int64_t>& rids, const std::shared_ptr<gem::ReadConnection>& connection,
                           const acd::ACDVariant* anchor, std::vector<acd::ACDVariant>& parameters) override;

protected:
    UnreadMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms, std::string tagValue);

private:
    std::string from(std::vector<acd::ACDVariant>& parameters) const;

    std::string baseCondition_ = "1=1";
    const std::string tagValue_;
};

class UnreadTagMailSQLMaker final : public UnreadMailSQLMaker {
public:
    UnreadTagMailSQLMaker(const std::string& filterCondition, const std::string& sortTerms, std::string tagValue)
        : UnreadMailSQLMaker(filterCondition, sortTerms, std::move(tagValue)) {}
};

}  // namespace wan
