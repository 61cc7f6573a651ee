// The inline image resolver: for each inline attachment of a mail, whether
// the body shows it from the local file or from the service.
//
// A local file is used when it exists and is fully downloaded, or when no
// host item is given (a draft's own image). Otherwise the image gets the
// service's address of the attachment file. That address never carries the
// account's token: bodies are outside HTML, and the reader fetches such an
// image through a core download, which places the token itself.
//
// Threads: any thread; the resolver keeps no state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "presenters/zorvel_gen/attachments_ui.h"

namespace wan {

class MailBodyProcessorImp final : public zorvel_gen::RichBodyProcessor {
public:
    std::vector<zorvel_gen::InlineImageSource> GetInlineImageSource(
        const std::shared_ptr<Account>& account, const std::string& hostItemId, const std::string& ownerEmail,
        const std::vector<std::shared_ptr<Attachment>>& attachments) override;
};

}  // namespace wan
