// The process-wide registry of item-sync services: one map per service type
// from a name (the account's e-mail address) to the account's service, an
// ordering wrapper (`SyncServiceProxy`) over it. The registry's entry is what
// keeps a service alive between calls; answers in flight keep it alive until
// they have been applied.
//
//   auto sync = wan::GetSyncService<wan::SyncServiceV1>(email, database);
//   auto cancel = sync->SyncItemsInParents(parents, 0, "mail", callback, 20, 0);
//
// Threads: any thread; the maps are guarded by a lock.
#pragma once

#include <memory>
#include <string>

#include "gem/context.h"
#include "src/mail_common/sync/sync_service_proxy.h"

namespace wan {

// The service registered under `name`; made over `database` and registered
// when there is none, or when the one registered is over another database
// (a later login of the address). Without a database the answer is a
// service that is not registered and fails every pass with 300.
template <class T>
std::shared_ptr<T> GetSyncService(const std::string& name, const std::shared_ptr<gem::Context>& database);

// Drops the entry of `name`, if any.
template <class T>
void RemoveSyncService(const std::string& name);

template <>
std::shared_ptr<SyncServiceV1> GetSyncService<SyncServiceV1>(const std::string& name,
                                                             const std::shared_ptr<gem::Context>& database);
template <>
std::shared_ptr<SyncServiceV2> GetSyncService<SyncServiceV2>(const std::string& name,
                                                             const std::shared_ptr<gem::Context>& database);
template <>
void RemoveSyncService<SyncServiceV1>(const std::string& name);
template <>
void RemoveSyncService<SyncServiceV2>(const std::string& name);

}  // namespace wan
