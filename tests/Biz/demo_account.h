// The whole-program tests' service: a fresh password key and one account
// with the demo mailbox, as the standalone test service serves it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "tests/service/demo_mailbox.h"
#include "tests/service/password_key.h"
#include "tests/service/test_service.h"

namespace quenrak::test {

// False, with `error` set, when no password key could be made.
inline bool seedDemoAccount(testservice::TestService& service, const std::string& email, const std::string& password,
                            const std::string& nickname, std::string* error) {
    auto key = testservice::PasswordKey::generate(error);
    if (!key) return false;
    service.auth().setPasswordKey(std::move(key));
    testservice::AccountSeed seed;
    seed.email = email;
    seed.password = password;
    seed.nickname = nickname;
    service.auth().seedAccount(std::move(seed));
    const int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    service.state().with([&](testservice::StateData& d) { testservice::seedDemoMailbox(d, email, nowMs); });
    return true;
}

}  // namespace quenrak::test
