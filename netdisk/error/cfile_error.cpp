/*
 * Turns a failed answer of the drive service into an error object with a drive code.
 * MakeCFileAnswerError picks the class by the result code; a CFileError then maps that code
 * through TranslateServerCode and, when the outcome is the general internal code, takes its
 * message from ServerCodeName instead of the server's text. Mapping and naming keep no state and
 * read constant tables, so an error depends on its constructor arguments alone.
 */
#include "netdisk/error/cfile_error.h"

#include <array>

#include "driver/error/error.h"

namespace wan {

namespace {

// Indexed by code minus 0x40002, so the order carries the meaning: 0x40003 reads entry 1. The size
// must match the range tested in ServerCodeName; with an entry dropped this would still compile,
// but the last pointer would be null and could not become a std::string.
constexpr std::array<const char*, 18> kMailCodeNames = {
    "MBOX_CODE_MAIL_NOT_EXIST",         "MBOX_CODE_MAIL_INSERT_FAILED",     "MBOX_CODE_MAIL_LIST_ERROR",
    "MBOX_CODE_MAIL_DELETE_ERROR",      "MBOX_CODE_MAIL_GET_ERROR",         "MBOX_CODE_MAIL_MOVE_FAILED",
    "MBOX_CODE_MAIL_FLAG_ERROR",        "MBOX_CODE_MAIL_INVALID_MAIL_ID",   "MBOX_CODE_MAIL_UPDATE_FAILED",
    "MBOX_CODE_MAIL_INVALID_PARAM",     "MBOX_CODE_MAIL_ACCESS_ERROR",      "MBOX_CODE_MAIL_ERROR_CONDITION",
    "MBOX_CODE_MAIL_TOO_LARGE",         "MBOX_CODE_MAIL_ERROR_MAIL_HEADER", "MBOX_CODE_MAIL_IS_ALREADY_EXIST",
    "MBOX_CODE_MAIL_SQL_STORAGE_ERROR", "MBOX_CODE_MAIL_TXN_BUSY",          "MBOX_CODE_MAIL_FORBID_FOLDER",
};

// Indexed by code minus 0x40034: 29 entries for 0x40034 to 0x40050, so the last one belongs to
// kInnerLast.
constexpr std::array<const char*, 29> kFolderCodeNames = {
    "MBOX_CODE_FOLDER_NOT_EXIST",
    "MBOX_CODE_FOLDER_CREATE_FAILED",
    "MBOX_CODE_FOLDER_RENAME_ERROR",
    "MBOX_CODE_FOLDER_REMOVE_ERROR",
    "MBOX_CODE_FOLDER_NOT_EMPTY",
    "MBOX_CODE_FOLDER_ACCESS_ERROR",
    "MBOX_CODE_FOLDER_MAIL_NUM_OVERFLOW",
    "MBOX_CODE_FOLDER_INVALID_FOLDER_ID",
    "MBOX_CODE_FOLDER_TOO_MANY",
    "MBOX_CODE_FOLDER_NAME_EMPTY",
    "MBOX_CODE_FOLDER_HAS_EMPTY",
    "MBOX_CODE_FOLDER_EMPTY_ERROR",
    "MBOX_CODE_FOLDER_LIST_ERROR",
    "MBOX_CODE_FOLDER_DUPLICATE_NAME",
    "MBOX_CODE_FOLDER_PARENT_NOT_EXIST",
    "MBOX_CODE_FOLDER_LAYERLIMIT",
    "MBOX_CODE_FOLDER_CHILDLIMIT",
    "MBOX_CODE_FOLDER_DUP",
    "MBOX_CODE_FOLDER_ROOTFOLDER",
    "MBOX_CODE_FOLDER_CYCLE",
    "MBOX_CODE_FOLDER_ISROOT",
    "MBOX_CODE_FOLDER_DESTINATION_FOLDER_FORBID",
    "MBOX_CODE_FOLDER_INVALID_PATH",
    "MBOX_CODE_FOLDER_MOVE_ERROR",
    "MBOX_CODE_FOLDER_UPDATE_ERROR",
    "MBOX_CODE_FOLDER_CREATE_AND_UPDATE_ERROR",
    "MBOX_CODE_FOLDER_STAT_ERROR",
    "MBOX_CODE_FOLDER_ID_TO_PATH_ERROR",
    "MBOX_CODE_FOLDER_EXTEND_NOT_MAP",
};

constexpr int64_t kInnerFirst = 0x40002;
constexpr int64_t kInnerLast = 0x40050;
constexpr int32_t kInnerCode = 1041;
constexpr int32_t kOtherCode = 1043;

}  // namespace

CFileError::CFileError(int32_t code) : code_(code) {}

CFileError::CFileError(int64_t serverCode, const std::string& message, bool isFolder)
    : code_(TranslateServerCode(serverCode, isFolder)), message_(message) {
    // The server's text is replaced here. 0x40003 gives "inner code:code
    // 262147MBOX_CODE_MAIL_INSERT_FAILED", the number in decimal and the name right behind it.
    // 0x40002 keeps the server's text although it has a name, because it translates to 1013 or
    // 1014.
    if (code_ == kInnerCode) message_ = "inner code:code " + std::to_string(serverCode) + ServerCodeName(serverCode);
}

int32_t CFileError::TranslateServerCode(int64_t c, bool isFolder) {
    // The rows are tried in this order: a few codes of the internal range
    // have drive codes of their own.
    const int32_t fileOrFolder = isFolder ? 1014 : 1013;
    if (c == 0x40002) return fileOrFolder;
    if (c == 0x40041) return 1003;
    if (c == 0x4004F) return 1014;
    if (c == 0x403FC) return fileOrFolder;
    if (c == 0x40401) return 1004;
    if (c == 0xF000005) return 1010;
    if (c == 0xF000007) return 1005;
    if (c == 0xF000008) return 1011;
    if (c == 0xF000009) return 1012;
    if (c == 0xF00000A) return fileOrFolder;
    if (c == 0xF00000B) return isFolder ? 1016 : 1015;
    // Consecutive codes keep their offset: 0xF00000C gives 1017 and 0xF00001C gives 1033.
    // 0xF00001D and 0xF00001F match no row and end as 1043.
    if (c >= 0xF00000C && c <= 0xF00001C) return static_cast<int32_t>(c - 0xF00000C + 1017);
    if (c == 0xF00001E) return 1034;
    if (c >= 0xF000020 && c <= 0xF000023) return static_cast<int32_t>(c - 0xF000020 + 1035);
    if (c == 0xF000024 || c == 0xF000025) return 1005;
    if (c == 0xF000026) return 1004;
    if (c == 0xF000027) return 1039;
    if (c == 0xF0003E9) return 1040;
    if (c >= kInnerFirst && c <= kInnerLast) return kInnerCode;
    return kOtherCode;
}

std::string CFileError::ServerCodeName(int64_t c) {
    if (c >= 0x40002 && c <= 0x40013) return kMailCodeNames[static_cast<size_t>(c - 0x40002)];
    if (c == 0x40032) return "MBOX_CODE_FOLDER";
    if (c >= 0x40034 && c <= 0x40050) return kFolderCodeNames[static_cast<size_t>(c - 0x40034)];
    // Reached inside the internal range too, for 0x40014 to 0x40031 and for 0x40033; the message
    // then ends with the number.
    return "";
}

std::shared_ptr<zorvel_gen::Error> MakeCFileAnswerError(int64_t resultCode, const std::string& message, bool isFolder) {
    // Negative codes go this way as well. 0x40001 itself already makes a CFileError, with code
    // 1043 since no row of the translation matches it.
    if (resultCode < kCFileServerCodeBase) return std::make_shared<Error>(resultCode, message, true);
    return std::make_shared<CFileError>(resultCode, message, isFolder);
}

}  // namespace wan
