#pragma once
// A fresh database for the benchmarks of the mail kits: the mail-common
// tables, plus whatever tables a benchmark registers and sets up besides.
#include <functional>
#include <memory>
#include <string>

#include "bench/support/bench_database.h"
#include "gem/context.h"
#include "src/mail_common/root/common_biz_persistent_service.h"

namespace quenrak::bench {

using RegisterMoreTables = std::function<void(const std::shared_ptr<gem::Context>&)>;
using SetupMoreTables =
    std::function<void(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&)>;

// Removes what an earlier run left at `path` and opens it afresh as the
// database of account `name`, unkeyed, at schema version 1.
inline std::shared_ptr<gem::Context> freshMailCommonDatabase(const std::string& path, const std::string& name,
                                                             const RegisterMoreTables& registerMore = {},
                                                             const SetupMoreTables& setupMore = {}) {
    removeDatabaseFiles(path);
    auto context = std::make_shared<gem::Context>();
    context->setName(name);
    context->setDBPath(path, nullptr);
    wan::CommonBizPersistentService().RegisterTables(context);
    if (registerMore) registerMore(context);
    context->setLatestVersion(1);
    context->setMinimumVersion(1);
    // The set-up runs before this call returns.
    context->setupWithTableMigrationCB([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        wan::CommonBizPersistentService::SetupAllTables(context, c);
        if (setupMore) setupMore(context, c);
    });
    return context;
}

}  // namespace quenrak::bench
