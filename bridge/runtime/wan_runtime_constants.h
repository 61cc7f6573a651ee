// The user interface's holders of the error codes and the app monitor's
// names: the same numbers and texts as the core's holders
// (driver/zorvel_gen/error_codes.h, monitor_names.h), taken from them so
// that the two never drift. Each holder is a value without fields, made by
// its class constructor, whose description names the class and the
// object's address; its constants stand beside it: the whole set in
// declaration order, and by name the codes whose meaning the system fixes,
// which the screens test for, and every monitor name.
//
// Constants only: any thread.
#pragma once

#include <QString>
#include <QtGlobal>

#include "driver/zorvel_gen/error_codes.h"
#include "driver/zorvel_gen/monitor_names.h"

// The class and the list of its codes differ by one letter: WANAuthErrorCode is this type,
// WANAuthErrorCodes further down is the set of numbers.
class WANAuthErrorCode {
public:
    // The empty braces build the result straight in the caller's object, so a variable initialised
    // from this call later describes itself with its own address, not that of a temporary.
    static WANAuthErrorCode AuthErrorCode() { return {}; }
    QString description() const;
};

// A type of its own rather than an alias of the auth holder, so overloads and templates can tell
// the code families apart even though none of them holds data.
class WANBizCommonErrorCode {
public:
    static WANBizCommonErrorCode BizCommonErrorCode() { return {}; }
    // The address in the text is that of the object asked, so the text is no key for comparing
    // holders: a copy gives another one.
    QString description() const;
};

// The codes themselves are plain qint32 constants, not values of this type, so the compiler does
// not stop a common code from being compared with an auth or business one.
class WANCommonErrorCode {
public:
    static WANCommonErrorCode CommonErrorCode() { return {}; }
    QString description() const;
};

// The three monitor holders follow the pattern of the error-code holders, but their constants are
// C strings instead of numbers.
class WANMonitorDimension {
public:
    static WANMonitorDimension MonitorDimension() { return {}; }
    QString description() const;
};

// Dimension and measure are separate holders although some of their constants share a name ending,
// such as DBSize and FreeDisk.
class WANMonitorMeasure {
public:
    static WANMonitorMeasure MonitorMeasure() { return {}; }
    QString description() const;
};

// Has the longest list of named constants in this header. A name added to the core's holder needs
// a line of its own below to be reachable by name here.
class WANMonitorPoint {
public:
    static WANMonitorPoint MonitorPoint() { return {}; }
    QString description() const;
};

// ---- error codes
inline constexpr const auto& WANAuthErrorCodes = zorvel_gen::AuthErrorCode::kAllCodes;
// A reference to the core's own list, not a copy. The deduced type keeps whatever the core
// declares, including the length if it is an array, so loops over it follow the core's set without
// a change here.
inline constexpr const auto& WANBizCommonErrorCodes = zorvel_gen::BizCommonErrorCode::kAllCodes;
// Being inline, the reference is one and the same object in each source file that includes this
// header, so the definition can stay in the header without clashing at link time.
inline constexpr const auto& WANCommonErrorCodes = zorvel_gen::CommonErrorCode::kAllCodes;

// Network failures (no answer, timed out): network-bound tasks retry them.
inline constexpr qint32 WANCommonErrorCodeNoResponse = zorvel_gen::CommonErrorCode::k4;
// A test for a network failure has to compare with this code and with
// WANCommonErrorCodeNoResponse; neither covers the other.
inline constexpr qint32 WANCommonErrorCodeTimedOut = zorvel_gen::CommonErrorCode::k6;
// The task queues' health check ended a task that ran too long.
inline constexpr qint32 WANCommonErrorCodeTaskTooLong = zorvel_gen::CommonErrorCode::k25;

// The access token has expired (the service's two forms of it).
inline constexpr qint32 WANAuthErrorCodeTokenExpired = zorvel_gen::AuthErrorCode::k101;
// Code that reacts to an expired token must test both forms, or one of them passes as an ordinary
// failure.
inline constexpr qint32 WANAuthErrorCodeTokenExpiredOther = zorvel_gen::AuthErrorCode::k102;

// Cancelled and paused are separate codes, so code that treats both as a stop rather than a
// failure has to name both.
inline constexpr qint32 WANBizCommonErrorCodeCancelled = zorvel_gen::BizCommonErrorCode::k213;
inline constexpr qint32 WANBizCommonErrorCodePaused = zorvel_gen::BizCommonErrorCode::k216;
// Sending refused ("mail.send.error.*" texts).
inline constexpr qint32 WANBizCommonErrorCodeRecipientUnavailable = zorvel_gen::BizCommonErrorCode::k231;
// Belongs to the refused-sending group that starts one line up and runs to
// WANBizCommonErrorCodeMailTooLarge. The core numbers in the group have gaps, so test the codes by
// name and not as a range.
inline constexpr qint32 WANBizCommonErrorCodeAttachmentIllegal = zorvel_gen::BizCommonErrorCode::k232;
inline constexpr qint32 WANBizCommonErrorCodeSenderAbnormal = zorvel_gen::BizCommonErrorCode::k233;
inline constexpr qint32 WANBizCommonErrorCodeSenderIllegal = zorvel_gen::BizCommonErrorCode::k234;
inline constexpr qint32 WANBizCommonErrorCodeParamMismatch = zorvel_gen::BizCommonErrorCode::k237;
// The attachment and the whole mail have separate size codes; a check for this one does not catch
// WANBizCommonErrorCodeMailTooLarge.
inline constexpr qint32 WANBizCommonErrorCodeAttachmentTooLarge = zorvel_gen::BizCommonErrorCode::k244;
inline constexpr qint32 WANBizCommonErrorCodeMailTooLarge = zorvel_gen::BizCommonErrorCode::k248;
// A folder that is not empty cannot be deleted.
inline constexpr qint32 WANBizCommonErrorCodeFolderNotEmpty = zorvel_gen::BizCommonErrorCode::k251;
// Generic failures: any other positive server result, and the server's 1.
inline constexpr qint32 WANBizCommonErrorCodeFailed = zorvel_gen::BizCommonErrorCode::k300;
// Generic failure has two codes, so a catch-all test needs this one as well as
// WANBizCommonErrorCodeFailed.
inline constexpr qint32 WANBizCommonErrorCodeServerFailed = zorvel_gen::BizCommonErrorCode::k400;

// ---- monitor names
inline constexpr const auto& WANMonitorDimensions = zorvel_gen::MonitorDimension::kAllNames;
// The three name lists are references like the code lists above, so adding a name to the core's
// list shows up here at once, while the named constants below are kept by hand.
inline constexpr const auto& WANMonitorMeasures = zorvel_gen::MonitorMeasure::kAllNames;
inline constexpr const auto& WANMonitorPoints = zorvel_gen::MonitorPoint::kAllNames;

// These names are pointers to C strings. Comparing two of them with == compares addresses, so
// compare the text, for instance by making one side a QString or std::string.
inline constexpr const char* WANMonitorDimensionConnectMode = zorvel_gen::MonitorDimension::kConnectMode;
inline constexpr const char* WANMonitorDimensionPath = zorvel_gen::MonitorDimension::kPath;
inline constexpr const char* WANMonitorDimensionHost = zorvel_gen::MonitorDimension::kHost;
inline constexpr const char* WANMonitorDimensionH5AppId = zorvel_gen::MonitorDimension::kH5AppId;
inline constexpr const char* WANMonitorDimensionSDKUpgrade = zorvel_gen::MonitorDimension::kSDKUpgrade;
// FreeDisk is also a measure, WANMonitorMeasureFreeDisk. Choose by the role the value plays in the
// record, not by the ending of the name.
inline constexpr const char* WANMonitorDimensionFreeDisk = zorvel_gen::MonitorDimension::kFreeDisk;
inline constexpr const char* WANMonitorDimensionDBSize = zorvel_gen::MonitorDimension::kDBSize;
inline constexpr const char* WANMonitorDimensionLastVersion = zorvel_gen::MonitorDimension::kLastVersion;

inline constexpr const char* WANMonitorMeasureCost = zorvel_gen::MonitorMeasure::kCost;
// The counterpart of WANMonitorDimensionDBSize; each takes its text from its own core holder, so
// the two texts need not be equal.
inline constexpr const char* WANMonitorMeasureDBSize = zorvel_gen::MonitorMeasure::kDBSize;
inline constexpr const char* WANMonitorMeasureCacheSize = zorvel_gen::MonitorMeasure::kCacheSize;
inline constexpr const char* WANMonitorMeasureFreeDisk = zorvel_gen::MonitorMeasure::kFreeDisk;
inline constexpr const char* WANMonitorMeasureAttachmentCount = zorvel_gen::MonitorMeasure::kAttachmentCount;
inline constexpr const char* WANMonitorMeasureBodySize = zorvel_gen::MonitorMeasure::kBodySize;
inline constexpr const char* WANMonitorMeasureAttachmentSize = zorvel_gen::MonitorMeasure::kAttachmentSize;

// From here on come the points. Broad ones such as DB and Network stand beside narrower ones such
// as DBRead and Request, and each is a separate name with no link between them in code.
inline constexpr const char* WANMonitorPointAPP = zorvel_gen::MonitorPoint::kAPP;
inline constexpr const char* WANMonitorPointDB = zorvel_gen::MonitorPoint::kDB;
inline constexpr const char* WANMonitorPointNetwork = zorvel_gen::MonitorPoint::kNetwork;
inline constexpr const char* WANMonitorPointH5Container = zorvel_gen::MonitorPoint::kH5Container;
inline constexpr const char* WANMonitorPointRegisterRemoteNotification =
    zorvel_gen::MonitorPoint::kRegisterRemoteNotification;
inline constexpr const char* WANMonitorPointDBRead = zorvel_gen::MonitorPoint::kDBRead;
inline constexpr const char* WANMonitorPointDBWrite = zorvel_gen::MonitorPoint::kDBWrite;
inline constexpr const char* WANMonitorPointRequest = zorvel_gen::MonitorPoint::kRequest;
inline constexpr const char* WANMonitorPointLoadH5 = zorvel_gen::MonitorPoint::kLoadH5;
inline constexpr const char* WANMonitorPointLaunch = zorvel_gen::MonitorPoint::kLaunch;
inline constexpr const char* WANMonitorPointLogin = zorvel_gen::MonitorPoint::kLogin;
inline constexpr const char* WANMonitorPointAutoLogin = zorvel_gen::MonitorPoint::kAutoLogin;
inline constexpr const char* WANMonitorPointLogout = zorvel_gen::MonitorPoint::kLogout;
inline constexpr const char* WANMonitorPointInitSDK = zorvel_gen::MonitorPoint::kInitSDK;
inline constexpr const char* WANMonitorPointUpgradeSDK = zorvel_gen::MonitorPoint::kUpgradeSDK;
inline constexpr const char* WANMonitorPointShowUI = zorvel_gen::MonitorPoint::kShowUI;
inline constexpr const char* WANMonitorPointSwitchFolder = zorvel_gen::MonitorPoint::kSwitchFolder;
inline constexpr const char* WANMonitorPointPrepareLoadMailPage = zorvel_gen::MonitorPoint::kPrepareLoadMailPage;
inline constexpr const char* WANMonitorPointLoadMailPage = zorvel_gen::MonitorPoint::kLoadMailPage;
inline constexpr const char* WANMonitorPointLoadSessionList = zorvel_gen::MonitorPoint::kLoadSessionList;
// SendMailComplete, SendMail and SendMailAttachment are three points; swapping one for another
// compiles without a warning, since all are plain C strings.
inline constexpr const char* WANMonitorPointSendMailComplete = zorvel_gen::MonitorPoint::kSendMailComplete;
inline constexpr const char* WANMonitorPointSendMail = zorvel_gen::MonitorPoint::kSendMail;
inline constexpr const char* WANMonitorPointSendMailAttachment = zorvel_gen::MonitorPoint::kSendMailAttachment;
inline constexpr const char* WANMonitorPointSearchLocalMail = zorvel_gen::MonitorPoint::kSearchLocalMail;
inline constexpr const char* WANMonitorPointSearchRemoteMail = zorvel_gen::MonitorPoint::kSearchRemoteMail;
// SearchContact stands beside narrower contact searches below, each with its own name, so
// recording under one does not count towards the others.
inline constexpr const char* WANMonitorPointSearchContact = zorvel_gen::MonitorPoint::kSearchContact;
inline constexpr const char* WANMonitorPointSearchLocalContact = zorvel_gen::MonitorPoint::kSearchLocalContact;
inline constexpr const char* WANMonitorPointSearchBetweenContact = zorvel_gen::MonitorPoint::kSearchBetweenContact;
inline constexpr const char* WANMonitorPointSearchPhoneContact = zorvel_gen::MonitorPoint::kSearchPhoneContact;
inline constexpr const char* WANMonitorPointSearchRemoteContact = zorvel_gen::MonitorPoint::kSearchRemoteContact;
inline constexpr const char* WANMonitorPointSearchLocalizationContact =
    zorvel_gen::MonitorPoint::kSearchLocalizationContact;
inline constexpr const char* WANMonitorPointLoadH5Bytes = zorvel_gen::MonitorPoint::kLoadH5Bytes;
inline constexpr const char* WANMonitorPointHealthy = zorvel_gen::MonitorPoint::kHealthy;
// The doubled Point is no slip: the prefix WANMonitorPoint is followed by the core's own name,
// kPointCheckIntegrity.
inline constexpr const char* WANMonitorPointPointCheckIntegrity = zorvel_gen::MonitorPoint::kPointCheckIntegrity;
inline constexpr const char* WANMonitorPointMigrate = zorvel_gen::MonitorPoint::kMigrate;
inline constexpr const char* WANMonitorPointBlockRate = zorvel_gen::MonitorPoint::kBlockRate;
inline constexpr const char* WANMonitorPointBlockUIRate = zorvel_gen::MonitorPoint::kBlockUIRate;
// The success rates are points apart from WANMonitorPointRequest and WANMonitorPointLoadH5, not
// measures of them.
inline constexpr const char* WANMonitorPointRequestSuccessRate = zorvel_gen::MonitorPoint::kRequestSuccessRate;
inline constexpr const char* WANMonitorPointLoadH5SuccessRate = zorvel_gen::MonitorPoint::kLoadH5SuccessRate;
