// The helpers of the contact module's forwarders, the generated ones
// (wan_contact_module_ops.cpp, from wan_contact_module.proxy.json) and the
// ones written by hand in wan_contact_module.cpp: the conversions of rows,
// folders, fields and options, the answers of the core's functions, and the
// runner that checks, guards and answers once.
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

}  // namespace bridge::contact_proxy
