// The helpers of the contact module's forwarders, all generated
// (wan_contact_module_ops.cpp, from wan_contact_module.proxy.json): the
// conversions of rows, folders, fields and options, the answers of the
// core's functions, and the runner that checks, guards and answers once.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "account.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_support.h"
#include "bridge/mail/mail_answers.h"
#include "company_contact.h"
#include "contact.h"
#include "folder.h"
#include "organization.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/zorvel_gen/search_contact_item.h"

namespace bridge::contact_proxy {

using bridge::rowsPresent;
using bridge::mail::Answer;
using bridge::mail::errorParam;
using bridge::mail::noParam;
using bridge::mail::ReplyPtr;

// The contact list converter (a plain function: wan_contact_views.h).
inline QList<WANContact> contactModuleContacts(const wan::ContactModule::Contacts& rows) {
    QList<WANContact> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(WANContact(row));
    }
    return out;
}

inline std::vector<std::shared_ptr<wan::Folder>> contactModuleFolders(const QList<WANFolder>& folders) {
    std::vector<std::shared_ptr<wan::Folder>> out;
    out.reserve(static_cast<size_t>(folders.size()));
    for (const auto& folder : folders) {
        if (folder.toCore()) out.push_back(folder.toCore());
    }
    return out;
}

inline wan::ContactModule::Fields contactModuleFields(const QList<WANMutableBadKeyValue>& fields) {
    wan::ContactModule::Fields out;
    out.reserve(static_cast<size_t>(fields.size()));
    for (const auto& field : fields) {
        if (field.toMutableCore()) out.push_back(field.toMutableCore());
    }
    return out;
}

inline std::unordered_map<std::string, std::string> contactModuleExtend(const QVariantMap& extend) {
    std::unordered_map<std::string, std::string> out;
    for (const auto& [key, value] : bridge::toStdStringMap(extend)) out[key] = value;
    return out;
}

inline std::vector<int32_t> contactModuleTypes(const QList<qint32>& types) { return {types.begin(), types.end()}; }

inline std::function<void(const wan::ContactModule::Contacts&)> contactsParam(const ReplyPtr& reply,
                                                                       WANContactModule::ContactsBlock block,
                                                                       Answer kind) {
    return [reply, block = std::move(block), kind](const wan::ContactModule::Contacts& rows) {
        auto work = [block, contacts = contactModuleContacts(rows)] {
            if (block) block(contacts);
        };
        if (kind == Answer::Final) {
            reply->answer(std::move(work));
        } else {
            reply->partial(std::move(work));
        }
    };
}

// Runs an asynchronous operation: without its account (or another argument
// the core needs) the failure is answered at once and the core is not
// called; a throw is answered as the failure.
template <class Call>
WANContactModule::Cancel runContactOp(const char* operation, QObject* receiver,
                                      const WANContactModule::ErrorBlock& failure, bool valid, Call&& call) {
    auto reply = bridge::mail::Reply::to(receiver);
    if (!valid) {
        bridge::mail::fail(reply, failure, bridge::mail::invalidArgument());
        return nullptr;
    }
    WANContactModule::Cancel handle;
    bridge::guardedAsync(
        operation, [&] { handle = WANICancel::fromCore(call(reply)); },
        [&](const WANError& error) { bridge::mail::fail(reply, failure, error); });
    return handle;
}

inline std::function<void(const std::shared_ptr<wan::Organization>&)> organizationParam(
    const ReplyPtr& reply, WANContactModule::OrganizationBlock block) {
    return [reply, block](const std::shared_ptr<wan::Organization>& organization) {
        reply->answer([block, page = WANOrganization(organization)] {
            if (block) block(page);
        });
    };
}

// With the search-hit list converter inside (a plain function:
// wan_contact_views.h).
inline std::function<void(const wan::ContactModule::SearchHits&)> searchItemsParam(
    const ReplyPtr& reply, WANContactModule::SearchItemsBlock block) {
    return [reply, block](const wan::ContactModule::SearchHits& hits) {
        QList<WANSearchContactItem> items;
        for (const auto& hit : hits) {
            if (hit) items.push_back(WANSearchContactItem(hit));
        }
        reply->answer([block, items] {
            if (block) block(items);
        });
    };
}

template <class Wrapper, class Rows>
QList<Wrapper> wrappersOf(const Rows& rows) {
    QList<Wrapper> out;
    for (const auto& row : rows) {
        if (row) out.push_back(Wrapper(row));
    }
    return out;
}

template <class Model, class List>
std::unique_ptr<Model> contactModelOf(List list) {
    if (!list) return nullptr;
    return std::make_unique<Model>(std::move(list));
}

// The request searches' answers: a partial one per domain, then the final
// one.
inline wan::ContactModule::DomainResults domainParam(const ReplyPtr& reply, WANContactModule::DomainResultBlock block) {
    return [reply, block = std::move(block)](const std::string& keyword, int32_t domain,
                                             const wan::ContactModule::Contacts& results,
                                             const wan::ContactModule::Contacts& all) {
        reply->partial([block, keyword = bridge::toQString(keyword), domain, results = contactModuleContacts(results),
                        all = contactModuleContacts(all)] {
            if (block) block(keyword, domain, results, all);
        });
    };
}

inline wan::ContactModule::FinalResults finalParam(const ReplyPtr& reply, WANContactModule::FinalResultBlock block) {
    return [reply, block = std::move(block)](const std::string& keyword, const wan::ContactModule::Contacts& all) {
        reply->answer([block, keyword = bridge::toQString(keyword), all = contactModuleContacts(all)] {
            if (block) block(keyword, all);
        });
    };
}

// A request search has no failure block: a refusal or a throw ends it with
// one empty final answer for its keyword.
inline WANContactModule::ErrorBlock nothingFound(const QString& keyword, WANContactModule::FinalResultBlock final) {
    return [keyword, final = std::move(final)](const WANError&) {
        if (final) final(keyword, {});
    };
}

// The company card's answers, each with the address looked up; its
// failure block hears a refusal or a throw for that address too.
inline std::function<void(const std::string&, const std::shared_ptr<wan::CompanyContact>&)> companyParam(
    const ReplyPtr& reply, WANContactModule::CompanySuccessBlock block) {
    return [reply, block = std::move(block)](const std::string& address,
                                             const std::shared_ptr<wan::CompanyContact>& card) {
        reply->answer([block, address = bridge::toQString(address), card = WANCompanyContact(card)] {
            if (block) block(address, card);
        });
    };
}

inline std::function<void(const std::string&, const wan::ErrorPtr&)> companyFailureParam(
    const ReplyPtr& reply, WANContactModule::CompanyFailureBlock block) {
    return [reply, block = std::move(block)](const std::string& address, const wan::ErrorPtr& error) {
        reply->answer([block, address = bridge::toQString(address), error = WANError::fromCore(error)] {
            if (block) block(address, error);
        });
    };
}

inline WANContactModule::ErrorBlock failureFor(const QString& address, WANContactModule::CompanyFailureBlock block) {
    return [address, block = std::move(block)](const WANError& error) {
        if (block) block(address, error);
    };
}

}  // namespace bridge::contact_proxy
