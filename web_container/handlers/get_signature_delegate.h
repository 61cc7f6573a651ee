// Told the signature row a "getSignature" request read, before the page
// gets its answer, so that the compose page's owner can load the
// signature's images into the right attachment list.
#pragma once

#include <memory>

namespace wan {

class ComposeSignature;

class IGetSignatureDelegate {
public:
    virtual ~IGetSignatureDelegate() = default;
    // On "main"; only for a row that was found.
    virtual void OnSignatureLoaded(const std::shared_ptr<ComposeSignature>& row) = 0;
};

}  // namespace wan
