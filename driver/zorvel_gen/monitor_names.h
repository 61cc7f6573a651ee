// Names used in reports to the app monitor and in alarms. The first names of
// MonitorPoint ("APP", "DB", "Network", "H5Container") serve as module names,
// the rest as point names.
#pragma once

namespace zorvel_gen {

// Dimension names of state reports.
struct MonitorDimension {
    // The names are pointers to string literals, so `==` between two of them compares addresses;
    // compare the text, for example through std::string. The table that closes this struct is
    // filled by hand: a name added here but not there compiles, yet a loop over the table misses
    // it.
    static constexpr const char* kConnectMode = "ConnectMode";
    static constexpr const char* kPath = "Path";
    static constexpr const char* kHost = "Host";
    static constexpr const char* kH5AppId = "H5AppId";
    // The words stand the other way round in MonitorPoint::kUpgradeSDK ("UpgradeSDK"), so the two
    // texts do not match each other.
    static constexpr const char* kSDKUpgrade = "SDKUpgrade";
    // MonitorMeasure has a constant of the same identifier and text. The text alone therefore does
    // not tell a dimension from a measure; the struct that qualifies it does.
    static constexpr const char* kFreeDisk = "FreeDisk";
    static constexpr const char* kDBSize = "DBSize";
    // Last of eight, so it sits at index 7 of the table; a name declared after it goes at the
    // table's end to keep the two orders equal.
    static constexpr const char* kLastVersion = "LastVersion";
    // Every name above, in declaration order.
    static constexpr const char* kAllNames[] = {
        kConnectMode, kPath, kHost, kH5AppId,
        kSDKUpgrade, kFreeDisk, kDBSize, kLastVersion,
    };
};

// Measure names of state reports.
struct MonitorMeasure {
    static constexpr const char* kCost = "Cost";
    // Same text as MonitorDimension::kDBSize; a lookup that mixes both structs by text alone would
    // merge the two.
    static constexpr const char* kDBSize = "DBSize";
    static constexpr const char* kCacheSize = "CacheSize";
    static constexpr const char* kFreeDisk = "FreeDisk";
    static constexpr const char* kAttachmentCount = "AttachmentCount";
    static constexpr const char* kBodySize = "BodySize";
    static constexpr const char* kAttachmentSize = "AttachmentSize";
    // Every name above, in declaration order.
    static constexpr const char* kAllNames[] = {
        kCost, kDBSize, kCacheSize, kFreeDisk,
        kAttachmentCount, kBodySize, kAttachmentSize,
    };
};

// Module and point names.
struct MonitorPoint {
    // This name and the next three take indexes 0 to 3 of the table below. A name inserted among
    // them shifts the later ones and breaks up the leading run of module names.
    static constexpr const char* kAPP = "APP";
    static constexpr const char* kDB = "DB";
    static constexpr const char* kNetwork = "Network";
    static constexpr const char* kH5Container = "H5Container";
    // First of the point names, at index 4 of the table.
    static constexpr const char* kRegisterRemoteNotification = "RegisterRemoteNotification";
    static constexpr const char* kDBRead = "DBRead";
    static constexpr const char* kDBWrite = "DBWrite";
    static constexpr const char* kRequest = "Request";
    // Also the beginning of "LoadH5Bytes" and "LoadH5SuccessRate", so match the whole text: a
    // prefix test for this point would take in those two as well.
    static constexpr const char* kLoadH5 = "LoadH5";
    static constexpr const char* kLaunch = "Launch";
    static constexpr const char* kLogin = "Login";
    static constexpr const char* kAutoLogin = "AutoLogin";
    static constexpr const char* kLogout = "Logout";
    static constexpr const char* kInitSDK = "InitSDK";
    static constexpr const char* kUpgradeSDK = "UpgradeSDK";
    static constexpr const char* kShowUI = "ShowUI";
    static constexpr const char* kSwitchFolder = "SwitchFolder";
    static constexpr const char* kPrepareLoadMailPage = "PrepareLoadMailPage";
    static constexpr const char* kLoadMailPage = "LoadMailPage";
    static constexpr const char* kLoadSessionList = "LoadSessionList";
    static constexpr const char* kSendMailComplete = "SendMailComplete";
    // A prefix of both "SendMailComplete" and "SendMailAttachment"; here too only a whole-text
    // comparison singles out this point.
    static constexpr const char* kSendMail = "SendMail";
    static constexpr const char* kSendMailAttachment = "SendMailAttachment";
    static constexpr const char* kSearchLocalMail = "SearchLocalMail";
    static constexpr const char* kSearchRemoteMail = "SearchRemoteMail";
    static constexpr const char* kSearchContact = "SearchContact";
    static constexpr const char* kSearchLocalContact = "SearchLocalContact";
    static constexpr const char* kSearchBetweenContact = "SearchBetweenContact";
    static constexpr const char* kSearchPhoneContact = "SearchPhoneContact";
    static constexpr const char* kSearchRemoteContact = "SearchRemoteContact";
    static constexpr const char* kSearchLocalizationContact = "SearchLocalizationContact";
    static constexpr const char* kLoadH5Bytes = "LoadH5Bytes";
    static constexpr const char* kHealthy = "Healthy";
    // Here the text itself begins with "Point", unlike its neighbours; dropping it would change
    // the reported name.
    static constexpr const char* kPointCheckIntegrity = "PointCheckIntegrity";
    static constexpr const char* kMigrate = "Migrate";
    static constexpr const char* kBlockRate = "BlockRate";
    static constexpr const char* kBlockUIRate = "BlockUIRate";
    static constexpr const char* kRequestSuccessRate = "RequestSuccessRate";
    // Index 38, the last of 39 entries.
    static constexpr const char* kLoadH5SuccessRate = "LoadH5SuccessRate";
    // Every name above, in declaration order.
    static constexpr const char* kAllNames[] = {
        kAPP, kDB, kNetwork, kH5Container,
        kRegisterRemoteNotification, kDBRead, kDBWrite, kRequest,
        kLoadH5, kLaunch, kLogin, kAutoLogin,
        kLogout, kInitSDK, kUpgradeSDK, kShowUI,
        kSwitchFolder, kPrepareLoadMailPage, kLoadMailPage, kLoadSessionList,
        kSendMailComplete, kSendMail, kSendMailAttachment, kSearchLocalMail,
        kSearchRemoteMail, kSearchContact, kSearchLocalContact, kSearchBetweenContact,
        kSearchPhoneContact, kSearchRemoteContact, kSearchLocalizationContact, kLoadH5Bytes,
        kHealthy, kPointCheckIntegrity, kMigrate, kBlockRate,
        kBlockUIRate, kRequestSuccessRate, kLoadH5SuccessRate,
    };
};

}  // namespace zorvel_gen
