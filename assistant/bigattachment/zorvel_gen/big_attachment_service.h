// The big-attachment plug-in as the application installs it: it brings the
// mail and drive kits it needs, and its process-wide service, which offers
// the interface no operation of its own.
#pragma once

#include <memory>

namespace zorvel_gen {

class BigAttachmentService {
public:
    virtual ~BigAttachmentService() = default;
    // Registers "mail", "netdisk" and "bigattachment", in that order; a
    // kit already registered under its name is kept.
    static void Install();
    // The service of the process's pool (slot 18), null before the SDK set
    // it up.
    static std::shared_ptr<BigAttachmentService> GetInstance();
};

}  // namespace zorvel_gen
