/*
 * Builds the live signature list in three ways, each registering the row classes before the base
 * model is constructed. The form with a user also hands the list core a database context and a
 * builder made from the user's core object; the other two pass no builder of their own.
 */
#include "bridge/mail_common/wan_signature_sql_model.h"

#include <mutex>

#include "bridge/foundation/class_registry.h"
#include "bridge/mail_common/wan_signatures.h"
#include "bridge/records/wan_compose_signature.h"
#include "bridge/user/wan_user.h"
#include "compose_signature.h"
#include "src/mail_common/signature/signature.h"
#include "src/skeleton/user/user.h"

namespace {
// Returns a value so that it can stand before a comma in a base initializer, the one place that
// runs ahead of the base constructor.
bool signatureRowsRegistered() {
    WANSignatureSQLModel::registerListClass();
    WANComposeSignature::registerListClass();
    return true;
}

std::shared_ptr<acd::ModelBuilderEx> builderFor(const WANUser& user) {
    auto core = std::dynamic_pointer_cast<wan::User>(user.toCore());
    // A null core user casts to null too, and the list core is then made with a null builder.
    if (!core) return nullptr;
    return std::make_shared<wan::Signature::SignatureBuilder>(std::move(core));
}
}  // namespace

void WANSignatureSQLModel::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] { ACDVariantUiConvertor::registerClass<WANSignature, zorvel_gen::Signature>("Signature"); });
}

WANSignatureSQLModel::WANSignatureSQLModel() : SQLListModel((signatureRowsRegistered(), std::make_shared<Core>())) {}

WANSignatureSQLModel::WANSignatureSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel((signatureRowsRegistered(), std::move(core)), windowSize) {}

WANSignatureSQLModel::WANSignatureSQLModel(const WANUser& user, const std::shared_ptr<gem::Context>& context)
    : SQLListModel((signatureRowsRegistered(), std::make_shared<Core>(context, builderFor(user)))) {}
