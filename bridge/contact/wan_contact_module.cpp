/*
 * Carries the request searches and the company card lookup from Qt to the core module and their
 * answers back. Each operation makes one reply for its receiver, and the closures given to the
 * core share it. Those closures turn core values into Qt ones first and then hand the reply a
 * closure that owns them. A search may deliver several domain results before its final one, and it
 * reports trouble as an empty final list. The card lookup has a failure closure and runs through
 * the shared `runContactOp`.
 */
#include "bridge/contact/wan_contact_module.h"

#include <unordered_map>

#include "account.h"
#include "bridge/contact/wan_contact_module_support.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail/mail_answers.h"
#include "company_contact.h"
#include "contact.h"
#include "folder.h"
#include "organization.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/zorvel_gen/search_contact_item.h"

using namespace bridge::contact_proxy;

// The forwarders that follow the rules are generated (wan_contact_module_ops.cpp,
// from wan_contact_module.proxy.json); here are those with something of
// their own.

// ---- request searches

namespace {

// Goes through `partial`, not `answer`, since a search reports once per domain and its final
// answer is still to come.
wan::ContactModule::DomainResults domainParam(const ReplyPtr& reply, WANContactModule::DomainResultBlock block) {
    return [reply, block = std::move(block)](const std::string& keyword, int32_t domain,
                                             const wan::ContactModule::Contacts& results,
                                             const wan::ContactModule::Contacts& all) {
        // The captures are converted here, while the core's references are still valid; the inner
        // closure runs later and may touch only its own copies. `block` is copied rather than
        // moved because the next domain needs it again.
        reply->partial([block, keyword = bridge::toQString(keyword), domain, results = contactModuleContacts(results),
                        all = contactModuleContacts(all)] {
            if (block) block(keyword, domain, results, all);
        });
    };
}

// The closing counterpart of `domainParam`: it uses `answer`, which ends the search for the
// receiver.
wan::ContactModule::FinalResults finalParam(const ReplyPtr& reply, WANContactModule::FinalResultBlock block) {
    return [reply, block = std::move(block)](const std::string& keyword, const wan::ContactModule::Contacts& all) {
        reply->answer([block, keyword = bridge::toQString(keyword), all = contactModuleContacts(all)] {
            if (block) block(keyword, all);
        });
    };
}

// The request searches have no failure closure: a missing account or a
// throw ends them with one empty final answer.
template <class Call>
WANContactModule::Cancel runContactSearch(const char* operation, const QString& keyword, QObject* receiver,
                                          const WANContactModule::FinalResultBlock& final, bool valid, Call&& call) {
    // Made before the account is checked, so that the refusal travels to the receiver by the same
    // road as a real result.
    auto reply = bridge::mail::Reply::to(receiver);
    // Serves both the missing account and a throw, and gives back the caller's own keyword so the
    // receiver can tell which search ended. It captures by reference, which is fine as it is used
    // only within this function; the closure it posts holds copies.
    auto emptyFinal = [&] {
        reply->answer([final, keyword] {
            if (final) final(keyword, {});
        });
    };
    // `call` reads the account's core object, so it must not run without an account. The caller
    // gets a null handle, as there is nothing to cancel.
    if (!valid) {
        emptyFinal();
        return nullptr;
    }
    // Stays null if `call` throws, because the assignment is then never reached; the caller must
    // expect a null handle.
    WANContactModule::Cancel handle;
    bridge::guardedAsync(
        operation, [&] { handle = WANICancel::fromCore(call(reply)); }, [&](const WANError&) { emptyFinal(); });
    return handle;
}

}  // namespace

WANContactModule::Cancel WANContactModule::searchContactsWithDefaultReq(const QString& keyword, bool mergeSameEmail,
                                                                        bool flat, const WANAccount& account,
                                                                        QObject* receiver, DomainResultBlock result,
                                                                        FinalResultBlock final) {
    // The lambda may capture by reference because it runs before `runContactSearch` returns. What
    // outlives this call is held by value: `domainParam` and `finalParam` take their own copies of
    // the blocks and the reply.
    return runContactSearch("searchContactsWithDefaultReq", keyword, receiver, final, !account.isNull(),
                            [&](const ReplyPtr& reply) {
                                return core_->searchContactsWithDefaultReq(
                                    bridge::toStd(keyword), mergeSameEmail, flat, account.toCore(),
                                    domainParam(reply, result), finalParam(reply, final));
                            });
}

WANContactModule::Cancel WANContactModule::searchContactsWithReq(const QString& keyword, qint32 domain, qint32 limit,
                                                                 bool mergeSameEmail, bool flat,
                                                                 const WANAccount& account, QObject* receiver,
                                                                 DomainResultBlock result, FinalResultBlock final) {
    // Differs from the default search only in passing `domain` and `limit`, which reach the core
    // unchecked.
    return runContactSearch("searchContactsWithReq", keyword, receiver, final, !account.isNull(),
                            [&](const ReplyPtr& reply) {
                                return core_->searchContactsWithReq(bridge::toStd(keyword), domain, limit,
                                                                    mergeSameEmail, flat, account.toCore(),
                                                                    domainParam(reply, result),
                                                                    finalParam(reply, final));
                            });
}

// ---- company directory

WANContactModule::Cancel WANContactModule::getCompanyContactInfo(const QString& email, const WANAccount& account,
                                                                 QObject* receiver, CompanySuccessBlock success,
                                                                 CompanyFailureBlock failure) {
    // `runContactOp` reports an error alone, while this failure closure also wants the address.
    // The adapter adds the requested `email` for failures raised on this side, such as a null
    // account.
    ErrorBlock failWithEmail = [failure, email](const WANError& error) {
        if (failure) failure(email, error);
    };
    return runContactOp("getCompanyContactInfo", receiver, failWithEmail, !account.isNull(), [&](const ReplyPtr& reply) {
        return core_->getCompanyContactInfo(
            bridge::toStd(email), account.toCore(),
            [reply, success](const std::string& address, const std::shared_ptr<wan::CompanyContact>& card) {
                // The address handed on is the one the core reports, not the `email` asked for.
                // The card is wrapped before the reply takes it, so the posted closure owns
                // everything it shows.
                reply->answer([success, address = bridge::toQString(address), card = WANCompanyContact(card)] {
                    if (success) success(address, card);
                });
            },
            [reply, failure](const std::string& address, const wan::ErrorPtr& error) {
                // Failures the core itself reports come this way and carry the core's address;
                // they do not pass through `failWithEmail`. Both closures share one reply, so
                // success and failure compete for the same single final answer.
                reply->answer([failure, address = bridge::toQString(address), error = WANError::fromCore(error)] {
                    if (failure) failure(address, error);
                });
            });
    });
}
