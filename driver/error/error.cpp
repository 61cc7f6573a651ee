#include "driver/error/error.h"

#include "driver/error/built_in_texts.h"

namespace wan {

namespace {

struct CodePair {
    int64_t incoming;
    int32_t stored;
};

// Incoming codes with a code of their own; every other positive code is a
// generic failure (300), every other negative one a transport failure (1).
constexpr CodePair kTranslations[] = {
    {0, 0},           {1, 400},         {-1, 4},          {-2, 2},          {-3, 1},
    {-4, 5},          {-5, 6},          {-6, 3},          {-7, 24},         {-99, 13},
    {401, 104},       {420, 7},         {421, 101},       {422, 102},       {423, 8},
    {424, 9},         {425, 10},        {432, 12},        {433, 12},        {434, 13},
    {1000, 14},       {1001, 15},       {1002, 16},       {1003, 17},       {1004, 18},
    {1005, 19},       {1006, 20},       {1101, 103},      {1104, 105},      {1105, 106},
    {1119, 113},      {1120, 114},      {1121, 114},      {1124, 108},      {1142, 252},
    {1144, 254},      {1171, 100001},   {1172, 100011},   {1173, 100021},   {1174, 100101},
    {1175, 100111},   {1176, 100112},   {1177, 100121},   {1178, 100131},   {1179, 100132},
    {1180, 100133},   {1181, 100141},   {1182, 100142},   {1190, 21},       {1191, 22},
};

int64_t codeOf(const ErrorPtr& error) { return error ? error->error_code() : 0; }

}  // namespace

Error::Error(int32_t code) : code_(code) {}

Error::Error(int64_t code, const std::string& message, bool translate)
    : code_(translate ? TranslateCode(code) : static_cast<int32_t>(static_cast<uint32_t>(code))),
      message_([&] {
          if (!translate) return message;
          std::string text = BuiltInText(code);
          return text.empty() ? message : text;
      }()) {}

int64_t Error::error_code() { return code_; }

std::string Error::error_msg() { return message_; }

std::string Error::domain() { return kDomain; }

int32_t Error::TranslateCode(int64_t code) {
    for (const auto& pair : kTranslations) {
        if (pair.incoming == code) return pair.stored;
    }
    return code < 0 ? 1 : 300;
}

std::string Error::BuiltInText(int64_t code) {
    const char* msgid = nullptr;
    switch (code) {
        case 1101: msgid = "User or password is wrong."; break;
        case 1119: msgid = "Please input the captcha."; break;
        case 1120: msgid = "The captcha is wrong."; break;
        case 1121: msgid = "The captcha is expired."; break;
        case 1124: msgid = "Check Code is too Often."; break;
        default: return std::string();
    }
    return TranslateBuiltInText(msgid);
}

bool Error::IsNetworkError(const ErrorPtr& error) {
    const int64_t code = codeOf(error);
    return error && (code == 4 || code == 6);
}

bool Error::IsTokenExpired(const ErrorPtr& error) {
    const int64_t code = codeOf(error);
    return error && (code == 101 || code == 102);
}

bool Error::IsPaused(const ErrorPtr& error) { return error && codeOf(error) == kErrorPaused; }

}  // namespace wan
