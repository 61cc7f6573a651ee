// The compose window's local backup of a mail being written: one file per
// composition in the safebox folder (the application's cache path +
// "/safebox/"), which the mail module's recovery operation reads back after
// a crash. The file holds the mail row's JSON with "sendDate" (seconds) and
// "mailBody", encrypted with the platform security service under the
// installation's backup key (SafeBoxKey), as the recovery side decrypts it.
//
// The backup holds a whole mail (recipients, body), so it is never written
// in the clear: without a security service or a key nothing is written. A
// file appears only complete (written to a private temporary file beside it
// and renamed, 0600) in a folder made 0700; a failed write is logged and
// leaves no file.
//
// Synchronous, on the caller's thread; no state.
#pragma once

#include <memory>
#include <string>

namespace wan {

class Mail;
class SDKContext;

class ComposeBackup {
public:
    // "" without a cache path: then there is no backup at all.
    static std::string Folder(const std::shared_ptr<SDKContext>& context);
    // True when the file was written.
    static bool Write(const std::shared_ptr<SDKContext>& context, const std::string& fileName,
                      const std::shared_ptr<Mail>& mail, const std::string& body);
    static void Remove(const std::shared_ptr<SDKContext>& context, const std::string& fileName);
};

}  // namespace wan
