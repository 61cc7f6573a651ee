// Server codes of failed drive answers become drive codes; internal codes
// get a message that names them.
#include "netdisk/error/cfile_error.h"

#include <gtest/gtest.h>

#include "driver/error/error.h"

namespace {

// Checks how numeric codes become errors of the drive. The constructor with three arguments looks
// up a server code together with the folder flag, the one with a single argument takes a drive
// code as it is, and MakeCFileAnswerError first decides between a core error and a drive error.
// The tests share no state.
TEST(CFileError, ServerCodesTranslateInTableOrder) {
    struct Case {
        int64_t server;
        bool folder;
        int32_t code;
        const char* message;  // null: the server's message is kept
    };
    // The folder flag can change the result: 0x40002 gives 1013 for a file and 1014 for a folder.
    // Codes such as 0x40001 and 0x40051 end at 1043 and keep the server's text. The internal ones
    // share 1041 and replace the text with their number in decimal, so 0x40006 shows as 262150, in
    // some cases followed by a name.
    const Case cases[] = {
        {0x40002, false, 1013, nullptr},
        {0x40002, true, 1014, nullptr},
        {0x40041, false, 1003, nullptr},
        {0x4004F, false, 1014, nullptr},
        {0x403FC, true, 1014, nullptr},
        {0x40401, false, 1004, nullptr},
        {0xF00000A, false, 1013, nullptr},
        {0xF00000B, false, 1015, nullptr},
        {0xF00000B, true, 1016, nullptr},
        {0xF00000C, false, 1017, nullptr},
        {0xF000010, false, 1021, nullptr},
        {0xF00001C, false, 1033, nullptr},
        {0xF00001E, false, 1034, nullptr},
        {0xF000022, false, 1037, nullptr},
        {0xF000025, false, 1005, nullptr},
        {0xF000027, false, 1039, nullptr},
        {0xF0003E9, false, 1040, nullptr},
        {0xF000006, false, 1043, nullptr},
        {0xF00001D, false, 1043, nullptr},
        {0xF00001F, false, 1043, nullptr},
        {0x40001, false, 1043, nullptr},
        {0x40051, false, 1043, nullptr},
        {0x40006, false, 1041, "inner code:code 262150MBOX_CODE_MAIL_GET_ERROR"},
        {0x40014, false, 1041, "inner code:code 262164"},
        {0x40020, true, 1041, "inner code:code 262176"},
        {0x40032, false, 1041, "inner code:code 262194MBOX_CODE_FOLDER"},
        {0x40034, false, 1041, "inner code:code 262196MBOX_CODE_FOLDER_NOT_EXIST"},
        {0x40050, false, 1041, "inner code:code 262224MBOX_CODE_FOLDER_EXTEND_NOT_MAP"},
    };
    for (const auto& c : cases) {
        wan::CFileError error(c.server, "x", c.folder);
        EXPECT_EQ(error.error_code(), c.code) << std::hex << c.server;
        EXPECT_EQ(error.error_msg(), c.message ? c.message : "x") << std::hex << c.server;
        EXPECT_EQ(error.domain(), "CFile");
    }
}

TEST(CFileError, ADriveCodeIsTakenAsGivenAndLowCodesStayCoreErrors) {
    wan::CFileError local(1042);
    EXPECT_EQ(local.error_code(), 1042);
    EXPECT_EQ(local.error_msg(), "");
    EXPECT_EQ(local.domain(), "CFile");

    // The border lies between these two codes: 0x40000 stays a core error, and 0x40001 is already
    // a drive error that comes out as 1043 with the server's text.
    auto core = wan::MakeCFileAnswerError(0x40000, "busy", false);
    EXPECT_EQ(core->domain(), wan::Error::kDomain);
    auto drive = wan::MakeCFileAnswerError(0x40001, "odd", false);
    EXPECT_EQ(drive->domain(), "CFile");
    EXPECT_EQ(drive->error_code(), 1043);
    EXPECT_EQ(drive->error_msg(), "odd");
}

}  // namespace
