// `WANSignatureSQLModel`: a live list of compose signatures as an item model
// whose rows are `WANSignature`s (class name "Signature", registered when the
// model is made). With a user each "ComposeSignature" row read becomes that
// user's signature; without one the rows are the signature rows
// (`WANComposeSignature`). Made idle and started with `setup`. GUI thread
// only.
#pragma once

#include <memory>

#include "bridge/foundation/sql_list_model.h"

namespace gem {
class Context;
}
namespace wan {
class ComposeSignature;
class Signature;
}  // namespace wan
class WANUser;

class WANSignatureSQLModel final : public bridge::SQLListModel<wan::Signature, wan::ComposeSignature> {
public:
    WANSignatureSQLModel();
    explicit WANSignatureSQLModel(std::shared_ptr<Core> core, qint64 windowSize = -1);
    // `context`: the user's database, used when `setup` is given none.
    WANSignatureSQLModel(const WANUser& user, const std::shared_ptr<gem::Context>& context);

    // Registers the class name "Signature" of list rows as `WANSignature`.
    static void registerListClass();
};
