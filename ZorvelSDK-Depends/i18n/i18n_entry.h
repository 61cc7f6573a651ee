// A message of a translation catalogue: singular, plural and context, and the
// two kinds of entries built on it: a deferred ("no-op") message waiting to be
// translated, and a catalogue entry with its translations. Entries are values.
#pragma once

#include <string>
#include <vector>

#include "ZorvelSDK-Depends/export.h"

namespace I18N {

class ZORVEL_EXPORT Entry {
public:
    Entry() = default;
    Entry(bool is_plural, std::string singular, std::string plural, std::string context);

    virtual bool getIsPural() const;
    virtual const std::string& getSingular() const;
    virtual const std::string& getPlural() const;
    virtual const std::string& getContext() const;
    virtual ~Entry() = default;
    // createKey of the entry's singular and context.
    virtual std::string getKey() const;
    // A diagnostic text: "[Entry]" and the non-empty texts, one per line.
    virtual std::string toString() const;

    // The message identifier alone when `context` is empty, else the context,
    // the character 0x04 and the message identifier.
    static std::string createKey(const std::string& msgid, const std::string& context);

protected:
    Entry(const char* type_name, bool is_plural, std::string singular, std::string plural, std::string context);

    bool is_plural_ = false;
    std::string singular_;
    std::string plural_;
    std::string context_;
    std::string type_name_ = "Entry";
};

class ZORVEL_EXPORT NoopEntry : public Entry {
public:
    NoopEntry();
    // A plural message (the plural flag is set) for translation later.
    NoopEntry(std::string singular, std::string plural, std::string context, std::string domain);

    virtual const std::string& getDomain() const;
    std::string toString() const override;

private:
    std::string domain_;
};

class ZORVEL_EXPORT TranslateEntry : public Entry {
public:
    TranslateEntry();
    TranslateEntry(std::string singular, std::string plural, std::string context,
                   std::vector<std::string> translations);

    // The translations, form 0 first.
    virtual const std::vector<std::string>& getTranslations() const;
    std::string toString() const override;

private:
    std::vector<std::string> translations_;
};

}  // namespace I18N
