#include "bridge/assistant/wan_api_migrate.h"

// The conversions are generated (wan_api_migrate_ops.cpp, from
// wan_api_migrate.proxy.json).

std::shared_ptr<WANApiMigrate> WANApiMigrate::GetInstance() {
    static const auto proxy = std::make_shared<WANApiMigrate>(zorvel_gen::ApiMigrate::GetInstance());
    return proxy;
}
