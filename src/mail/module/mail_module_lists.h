// The account's tag list that the module's tag reads and `getTagProxyModel`
// share. It belongs to the tag kit's per-account cache; until that kit is
// in the process, the stand-in here keeps one list per account database
// for the rest of the process: the user tags ("tagValue not in('1','2','6',
// '11') and tagType = 0"), by tag value, without a window.
//
// Threads: any; the per-account map is locked. The list itself changes on
// "main".
#pragma once

#include <functional>
#include <memory>

#include "acd/proxy_model.h"

namespace gem {
class Context;
}

namespace wan {

class Account;

struct MailTagListSeam {
    using Maker = std::function<std::shared_ptr<acd::ProxyModel>(const std::shared_ptr<Account>&,
                                                                 const std::shared_ptr<gem::Context>&)>;
    static constexpr const char* kUserTagCondition = "tagValue not in('1','2','6','11') and tagType = 0";

    // The list for the account (null without a database).
    static std::shared_ptr<acd::ProxyModel> Get(const std::shared_ptr<Account>& account,
                                                const std::shared_ptr<gem::Context>& database);
    // The tag kit's cache replaces the stand-in; null restores it.
    static void Set(Maker maker);
};

}  // namespace wan
