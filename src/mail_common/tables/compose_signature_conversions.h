// The JSON form of a compose signature row, keyed by the column names.
// Pure functions: any thread.
#pragma once

#include <memory>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "compose_signature.h"

namespace wan {

// No rid; null for no row.
json11::Json ComposeSignatureToJson(const std::shared_ptr<ComposeSignature>& row);
// Null for JSON null; otherwise a row with rid 0 and no context, missing
// members giving empty text, 0 or false.
std::shared_ptr<ComposeSignature> ComposeSignatureFromJson(const json11::Json& json);

}  // namespace wan
