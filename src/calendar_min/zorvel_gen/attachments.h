// The generated interface of an attachment collection. Its operations come
// with the attachment kit; until then the collection is opaque to the kits
// that hand it out.
#pragma once

namespace zorvel_gen {

class Attachments {
public:
    virtual ~Attachments() = default;
};

}  // namespace zorvel_gen
