/*
 * Turns a user's ComposeSignature rows into a list model on demand: the factory only stores the
 * user, and the first list request finds the database by the user's email and puts the SQL-backed
 * list under a proxy that is kept.
 */
#include "presenters/signature/signature_manager_imp.h"

#include <utility>

#include "acd/filter_sort_proxy_model.h"
#include "acd/filter_sort_sql_model.h"
#include "compose_signature.h"
#include "src/mail_common/signature/signature.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

using SignatureList = acd::FilterSortSQLModel<Signature, ComposeSignature>;

SignatureManagerImp::SignatureManagerImp(std::shared_ptr<zorvel_gen::User> user) : user_(std::move(user)) {}

std::shared_ptr<acd::ProxyModel> SignatureManagerImp::signatureListProxyModel() {
    // Later calls share this proxy, so a database missing at the first call is not looked up
    // again.
    if (signatureListProxy_) return signatureListProxy_;
    signatureListProxy_ = std::make_shared<acd::FilterSortProxyModel>();
    auto builder = std::make_shared<Signature::SignatureBuilder>(std::dynamic_pointer_cast<User>(user_));
    // Null `user_` can come only through the constructor; `CreateInstance` refuses it.
    auto db = user_ ? SDKContext::sharedInstance()->GetContext(user_->email()) : nullptr;
    auto list = std::make_shared<SignatureList>(db, builder);
    // Every row, in the table's order: no condition, order or window.
    if (db) list->setup(db, "", "", "", -1, nullptr, nullptr, false, nullptr, acd::ACDVariant(), false);
    signatureListProxy_->setSourceModel(list);
    return signatureListProxy_;
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<SignatureManager> SignatureManager::CreateInstance(
    const std::shared_ptr<User>& user) {
    if (!user) return nullptr;
    // Each call makes a separate manager with its own proxy.
    return std::make_shared<wan::SignatureManagerImp>(user);
}

}  // namespace zorvel_gen
