/*
 * Collects optional search parameters and writes those that carry a value. The setters keep extras
 * of different kinds as json11 values in one map, and Serialize picks the serializer call by each
 * value's kind.
 */
#include "src/mail/tables/mail_search_extend.h"

namespace wan {

MailSearchExtend::MailSearchExtend(int32_t filterType, std::string folderId, std::string tag)
    : mailFilterType(static_cast<int8_t>(filterType)), folderId(std::move(folderId)), tag(std::move(tag)) {}

// Keys are shared by all four setters: after setInt("a", 1), setString("a", "x") leaves 1 in
// place.
void MailSearchExtend::setInt(const std::string& key, int32_t value) { extras.emplace(key, json11::Json(value)); }

void MailSearchExtend::setInt64(const std::string& key, int64_t value) {
    // int64_t is long on some platforms and long long on others; the cast gives json11 one type.
    extras.emplace(key, json11::Json(static_cast<long long>(value)));
}

void MailSearchExtend::setBool(const std::string& key, bool value) { extras.emplace(key, json11::Json(value)); }

void MailSearchExtend::setString(const std::string& key, const std::string& value) {
    extras.emplace(key, json11::Json(value));
}

void MailSearchExtend::Serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer) return;
    // The default of -1 falls outside this range, so an unset filter writes no key.
    if (mailFilterType >= 1 && mailFilterType <= 5) serializer->setInt("mailFilterType", mailFilterType);
    if (!folderId.empty()) serializer->setString("folderId", folderId);
    if (!tag.empty()) serializer->setString("tag", tag);
    for (const auto& [key, value] : extras) {
        if (value.is_string()) {
            serializer->setString(key, value.string_value());
        } else if (value.is_number()) {
            serializer->setLong(key, value.longLong_value());
        } else if (value.is_bool()) {
            serializer->setBool(key, value.bool_value());
        }
    }
}

}  // namespace wan
