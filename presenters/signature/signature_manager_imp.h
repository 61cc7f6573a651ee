// `wan::SignatureManagerImp`: the live list of every signature of one user
// for the signature settings: one `Signature` per ComposeSignature row, in
// the table's row order, following every writer of the table (sync, the
// signature editor, anyone) without further calls. The list is made on the
// first request and lives as long as its proxy.
//
// Threads: called on "main"; the list's changes are delivered there.
#pragma once

#include <memory>

#include "presenters/zorvel_gen/signature_compose.h"

namespace acd {
class FilterSortProxyModel;
}  // namespace acd

namespace wan {

class SignatureManagerImp final : public zorvel_gen::SignatureManager,
                                  public std::enable_shared_from_this<SignatureManagerImp> {
public:
    explicit SignatureManagerImp(std::shared_ptr<zorvel_gen::User> user);

    // Empty (no rows, ever) when the user has no database.
    std::shared_ptr<acd::ProxyModel> signatureListProxyModel() override;

private:
    const std::shared_ptr<zorvel_gen::User> user_;
    std::shared_ptr<acd::FilterSortProxyModel> signatureListProxy_;
};

}  // namespace wan
