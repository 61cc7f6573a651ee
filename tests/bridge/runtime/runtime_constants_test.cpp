// The user interface's code and name holders give what the core's give, in
// the same order, each code once.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "bridge/runtime/wan_runtime_constants.h"

namespace bridge_runtime_constants {

// Pins the tables of codes and monitor names that the user interface sees. The template takes a
// whole table and checks its length, its first code and, through a set, that no code repeats; the
// tests add fixed values for single codes and the order of the names. A code that is added or
// renumbered therefore has to be changed here too.
template <class Codes>
void expectCodesOnceFromZero(const Codes& codes, size_t count, const char* holder) {
    SCOPED_TRACE(holder);
    // Stops here on a wrong length, before the first element is read.
    ASSERT_EQ(std::size(codes), count);
    EXPECT_EQ(codes[0], 0);
    // A set drops repeats: 36 codes with one of them doubled would leave 35.
    EXPECT_EQ(std::set<qint32>(std::begin(codes), std::end(codes)).size(), count);
}

TEST(BridgeRuntimeConstants, EveryHolderHasItsCodesOnceAndStartsAtZero) {
    expectCodesOnceFromZero(WANAuthErrorCodes, 36, "auth");
    expectCodesOnceFromZero(WANBizCommonErrorCodes, 63, "business");
    expectCodesOnceFromZero(WANCommonErrorCodes, 26, "common");
    // Compares addresses, not values: the holder must be the generated table itself, not a copy
    // that could drift from it.
    EXPECT_EQ(&WANAuthErrorCodes[0], &zorvel_gen::AuthErrorCode::kAllCodes[0]);

    struct Fixed {
        qint32 code;
        qint32 value;
    };
    // Length and uniqueness would survive two codes trading places, so these codes are pinned by
    // number.
    for (const Fixed& f : {Fixed{WANCommonErrorCodeNoResponse, 4}, Fixed{WANCommonErrorCodeTimedOut, 6},
                           Fixed{WANCommonErrorCodeTaskTooLong, 25}, Fixed{WANAuthErrorCodeTokenExpired, 101},
                           Fixed{WANAuthErrorCodeTokenExpiredOther, 102}, Fixed{WANBizCommonErrorCodeCancelled, 213},
                           Fixed{WANBizCommonErrorCodePaused, 216},
                           Fixed{WANBizCommonErrorCodeRecipientUnavailable, 231},
                           Fixed{WANBizCommonErrorCodeAttachmentIllegal, 232},
                           Fixed{WANBizCommonErrorCodeSenderAbnormal, 233},
                           Fixed{WANBizCommonErrorCodeSenderIllegal, 234},
                           Fixed{WANBizCommonErrorCodeParamMismatch, 237},
                           Fixed{WANBizCommonErrorCodeAttachmentTooLarge, 244},
                           Fixed{WANBizCommonErrorCodeMailTooLarge, 248},
                           Fixed{WANBizCommonErrorCodeFolderNotEmpty, 251}, Fixed{WANBizCommonErrorCodeFailed, 300},
                           Fixed{WANBizCommonErrorCodeServerFailed, 400}}) {
        EXPECT_EQ(f.code, f.value);
    }
}

TEST(BridgeRuntimeConstants, MonitorNamesComeInTheirOrderAndShareTheTwoSizeNames) {
    ASSERT_EQ(std::size(WANMonitorDimensions), 8u);
    ASSERT_EQ(std::size(WANMonitorMeasures), 7u);
    ASSERT_EQ(std::size(WANMonitorPoints), 39u);
    EXPECT_STREQ(WANMonitorDimensions[0], "ConnectMode");
    EXPECT_STREQ(WANMonitorPoints[0], "APP");
    EXPECT_STREQ(WANMonitorPoints[38], "LoadH5SuccessRate");
    EXPECT_STREQ(WANMonitorPointSendMail, "SendMail");
    // The std::string on the left makes this a comparison of characters; two plain char pointers
    // would be compared by address.
    EXPECT_EQ(std::string(WANMonitorMeasureDBSize), WANMonitorDimensionDBSize);
    EXPECT_EQ(std::string(WANMonitorMeasureFreeDisk), WANMonitorDimensionFreeDisk);
}

TEST(BridgeRuntimeConstants, AHolderDescribesItselfByClassAndAddress) {
    const WANBizCommonErrorCode codes = WANBizCommonErrorCode::BizCommonErrorCode();
    // The expected text is built from the address of this very object, in base 16 without padding,
    // so the object needs a name and must not be copied in between.
    EXPECT_EQ(codes.description(), QStringLiteral("<WANBizCommonErrorCode 0x%1>")
                                       .arg(reinterpret_cast<quintptr>(&codes), 0, 16));
    const WANMonitorPoint points = WANMonitorPoint::MonitorPoint();
    EXPECT_EQ(points.description(),
              QStringLiteral("<WANMonitorPoint 0x%1>").arg(reinterpret_cast<quintptr>(&points), 0, 16));
}

}  // namespace bridge_runtime_constants
