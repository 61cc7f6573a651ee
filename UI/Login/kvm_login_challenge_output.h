// The screen's answer to a login challenge of the core: for the OAuth
// sign-in the callback address the provider redirected to, or a non-zero
// error code when the user gave the sign-in up. Fresh answers are empty,
// never absent.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "src/skeleton/zorvel_gen/account_module.h"

class KVMLoginChallengeOutputIMP final : public zorvel_gen::LoginChallengeOutput {
public:
    // The code and text of an OAuth sign-in the user cancelled.
    static constexpr int32_t kOAuthCancelCode = 100011;
    static constexpr const char* kOAuthCancelMessage = "OAuth login, but user cancel.";

    std::string resultStr() override { return resultStr_; }
    std::unordered_map<std::string, std::string> answers() override { return answers_; }
    int32_t errorCode() override { return errorCode_; }
    std::string errorMsg() override { return errorMsg_; }

    void setResultStr(std::string value) { resultStr_ = std::move(value); }
    void setAnswers(std::unordered_map<std::string, std::string> value) { answers_ = std::move(value); }
    void setErrorCode(int32_t value) { errorCode_ = value; }
    void setErrorMsg(std::string value) { errorMsg_ = std::move(value); }

private:
    std::string resultStr_;
    std::unordered_map<std::string, std::string> answers_;
    int32_t errorCode_ = 0;
    std::string errorMsg_;
};
