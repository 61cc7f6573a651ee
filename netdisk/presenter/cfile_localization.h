// The readable texts of the drive's error codes, in English ("en") and
// Simplified Chinese ("zh-Hans"), by the application's language code. A
// language without a table has none (callers then show the code or the
// server's message); a code without a text gives "".
//
// Threads: "main" (checked in debug builds).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace wan {

class CFileLocalization {
public:
    virtual ~CFileLocalization() = default;
    // The first text given for a code stays.
    void add(int64_t code, std::string text) { texts_.emplace(code, std::move(text)); }
    const std::map<int64_t, std::string>& texts() const { return texts_; }

private:
    std::map<int64_t, std::string> texts_;
};

class CFileLocalizationEN final : public CFileLocalization {
public:
    CFileLocalizationEN();
};

class CFileLocalizationCHS final : public CFileLocalization {
public:
    CFileLocalizationCHS();
};

// The table of exactly "en" or "zh-Hans", made once; null for any other.
std::shared_ptr<CFileLocalization> GetCFileLocalization(const std::string& language);
std::string CFileLocalizedText(const std::shared_ptr<CFileLocalization>& table, int64_t code);

}  // namespace wan
