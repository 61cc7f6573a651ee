/*
 * Creates recipient tokens with the address check switched on and fixes the verdict during
 * construction.
 */
#include "presenters/attachment/attendee_token_imp.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"

namespace wan {

// `isValid_` reads `email_`, not the moved-from `address`. This works because the class declares
// `email_` before `isValid_`, and members are initialised in declaration order.
AttendeeTokenImp::AttendeeTokenImp(std::string address, std::string name, bool checkAddress)
    : name_(std::move(name)),
      email_(std::move(address)),
      isValid_(!checkAddress || zorvel::StringUtils::isValidEmail(email_)) {}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<AttendeeToken> AttendeeToken::GenerateAttendeeToken(const std::string& address,
                                                                    const std::string& name) {
    return std::make_shared<wan::AttendeeTokenImp>(address, name, true);
}

}  // namespace zorvel_gen
