#include "bridge/account/login_values.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"

// The records' conversions and the handles' forwarders are generated
// (login_values_ops.cpp, from login_values.proxy.json); here is the output of
// a login challenge as the core reads it.

using bridge::toStd;

namespace {

class ChallengeOutput final : public zorvel_gen::LoginChallengeOutput {
public:
    explicit ChallengeOutput(WANLoginChallengeOutput output) : output_(std::move(output)) {}
    std::string resultStr() override { return toStd(output_.resultStr); }
    std::unordered_map<std::string, std::string> answers() override {
        std::unordered_map<std::string, std::string> out;
        out.reserve(static_cast<size_t>(output_.answers.size()));
        for (auto it = output_.answers.cbegin(); it != output_.answers.cend(); ++it) {
            out.emplace(toStd(it.key()), toStd(it.value().toString()));
        }
        return out;
    }
    int32_t errorCode() override { return output_.errorCode; }
    std::string errorMsg() override { return toStd(output_.errorMsg); }

private:
    const WANLoginChallengeOutput output_;
};

}  // namespace

void WANLoginChallengeComplete::call(const WANLoginChallengeOutput& output) {
    bridge::guardedVoid("LoginChallengeComplete.call", [&] { core_->call(std::make_shared<ChallengeOutput>(output)); });
}

void WANLoginChallengeComplete::callWithoutOutput() {
    bridge::guardedVoid("LoginChallengeComplete.call", [&] { core_->call(nullptr); });
}
