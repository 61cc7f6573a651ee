#include "netdisk/service/cfile_persistent_service.h"

#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "open_file.h"

namespace wan {

void CFilePersistentService::RegisterTables(const std::shared_ptr<gem::Context>& context) {
    OpenFile::registerClass(context);
}

void CFilePersistentService::SetupTables(const std::shared_ptr<gem::Context>& context,
                                         const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    SetupAllTables(context, connection);
}

bool CFilePersistentService::SetupAllTables(const std::shared_ptr<gem::Context>& context,
                                            const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    return OpenFile::setupTable(context, connection);
}

void CFilePersistentService::Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) {}

void CFilePersistentService::PrepareLocalData(const std::shared_ptr<gem::Context>&,
                                              const std::shared_ptr<gem::ReadWriteConnection>&,
                                              const std::shared_ptr<Account>&) {}

// A reset leaves the drive's rows as they are: a draft's big attachment
// whose upload has not finished points at its row, and the listings bring
// the rest up to date.
void CFilePersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>&) {}

}  // namespace wan
