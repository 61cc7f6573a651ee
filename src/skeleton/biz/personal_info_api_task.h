// Saves a changed mail display name of the signed-in user: to the service
// first, then into the local AccountProfile row. The task reports success
// only once the local row's write has committed; a service error or a failed
// local write reaches `failureCallback`.
#pragma once

#include <memory>

#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableAccountProfile;

class PersonalInfoAPITask final : public BizBaseTask, public std::enable_shared_from_this<PersonalInfoAPITask> {
public:
    PersonalInfoAPITask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                        std::shared_ptr<MutableAccountProfile> profile);

    const char* className() override { return "PersonalInfoAPITask"; }
    // A mirrored retrieval account is saved locally only.
    void process() override;

    void Save2Remote();
    void Save2Local();

    const std::shared_ptr<MutableAccountProfile> profile;
};

}  // namespace wan
