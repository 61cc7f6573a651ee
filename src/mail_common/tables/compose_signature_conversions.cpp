#include "src/mail_common/tables/compose_signature_conversions.h"

namespace wan {

json11::Json ComposeSignatureToJson(const std::shared_ptr<ComposeSignature>& row) {
    return row ? row->toJson() : json11::Json();
}

std::shared_ptr<ComposeSignature> ComposeSignatureFromJson(const json11::Json& json) {
    return ComposeSignature::fromJson(json);
}

}  // namespace wan
