// The contents of stored mails' attachments by (account, mail id,
// attachment id): attachment ids count per mail from "1", so an id alone
// does not name a file. The EML routes read a stored mail's attachments
// here. Not thread-safe on its own: it lives in the service state and is
// used under the state's lock.
#pragma once

#include <map>
#include <string>
#include <tuple>

namespace quenrak::testservice {

class EmlStore final {
public:
    void attach(const std::string& account, const std::string& mailId, const std::string& attachmentId,
                std::string bytes) {
        contents_[{account, mailId, attachmentId}] = std::move(bytes);
    }
    const std::string* attachment(const std::string& account, const std::string& mailId,
                                  const std::string& attachmentId) const {
        auto it = contents_.find({account, mailId, attachmentId});
        return it == contents_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::tuple<std::string, std::string, std::string>, std::string> contents_;
};

}  // namespace quenrak::testservice
