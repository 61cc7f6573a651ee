// Conversations gathered under one aggregate ("parent") row per business
// type, which the conversation list shows as one folded entry: calendar
// invitations (kind 1) under a row whose one sender is the translated
// "calendar helper", important conversations (kind 3) under one named by
// "important mails".
//
// - `CalendarSessionBuilder` (kind 1 while the calendar helper is on)
//   builds calendar conversations under the calendar aggregate, then
//   refreshes the aggregate.
// - `ImportantSessionBuilder` (kind 3) builds as the normal builder, then
//   marks the row important and pinned. No rebuild routes conversations to
//   it; it is reached by direct calls only.
// - `BizSessionBuilder` and its two kinds refresh an aggregate row from its
//   children.
//
// Threads: as every builder (session_builder.h).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "folder.h"
#include "session.h"
#include "src/mail/session/normal_session_builder.h"
#include "src/mail/session/session_builder.h"

namespace wan {

class CalendarSessionBuilder : public SessionBuilder {
public:
    // `actions` is not read: the same columns are always recomputed.
    void BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::string& sessionID,
                      int32_t actions) override;
    // Each conversation, then the calendar aggregate.
    void BuildSessions(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                       const std::set<std::string>& sessionIDs, int32_t actions) override;
    // The live mails without the calendar mails of the sent folder (the
    // user's own replies), newest first.
    std::vector<std::shared_ptr<Mail>> MailsForBizFields(const std::shared_ptr<gem::Connection>& connection,
                                                         const std::string& sessionID);
};

class ImportantSessionBuilder : public NormalSessionBuilder {
public:
    void BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::string& sessionID,
                      int32_t actions) override;
};

class BizSessionBuilder {
public:
    virtual ~BizSessionBuilder() = default;
    // Refreshes the aggregate row `parentSessionID` from its children.
    virtual void BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                              const std::string& parentSessionID) = 0;

    // The aggregate row of the kind, made when there is none.
    static std::shared_ptr<Session> GetParentSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                     int32_t kind);
    // A new aggregate row with its inbox relation; null for a kind other
    // than 1 or 3.
    static std::shared_ptr<Session> CreateParentSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                        int32_t kind);
    // The important aggregate builder for 3, the calendar one otherwise.
    static std::shared_ptr<BizSessionBuilder> Create(int32_t kind);
    // Gets the aggregate of the kind and refreshes it.
    static void RebuildParent(int32_t kind, const std::shared_ptr<gem::ReadWriteConnection>& connection);

protected:
    // The steps both kinds share; `markTaken` marks the aggregate, each kind
    // its own way, when a changed child was taken into account.
    void Refresh(const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::string& parentSessionID,
                 void (*markTaken)(MutableSession& parent));

private:
    std::shared_ptr<Folder> inbox_;
};

class CalendarBizSessionBuilder : public BizSessionBuilder {
public:
    void BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                      const std::string& parentSessionID) override;
};

class ImportantBizSessionBuilder : public BizSessionBuilder {
public:
    void BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                      const std::string& parentSessionID) override;
};

}  // namespace wan
