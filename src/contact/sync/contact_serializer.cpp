/*
 * Writes one contact, its folder and its extension fields into a serializer as the item of an
 * update. The constructor only stores its arguments; the values are read when serialize runs. The
 * folder and the action come from the caller, not from the contact row, so a change can name a
 * folder other than the stored one.
 */
#include "src/contact/sync/contact_serializer.h"

#include <utility>

#include "src/contact/tables/bad_key_value_serializer.h"
#include "src/mail_common/tables/folder_lookup.h"

namespace wan {

// The rows are held by shared pointer, so serialize writes what they contain at the time it runs.
ContactSerializer::ContactSerializer(std::shared_ptr<Contact> contact,
                                     std::vector<std::shared_ptr<BadKeyValue>> extensions, std::string folderId,
                                     int32_t folderType, int32_t action, std::string clientId)
    : contact_(std::move(contact)),
      extensions_(std::move(extensions)),
      folderId_(std::move(folderId)),
      folderType_(folderType),
      action_(action),
      clientId_(std::move(clientId)) {}

void ContactSerializer::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer) return;
    // A null contact is written from this blank one, so the item keeps its full set of keys. It is
    // made once and shared, hence const.
    static const auto* kEmpty = new MutableContact();
    const Contact& c = contact_ ? *contact_ : static_cast<const Contact&>(*kEmpty);
    serializer->setInt("action", action_);
    serializer->setString("itemId", c.itemID());
    serializer->setString("name", c.name());
    serializer->setString("firstName", c.firstName());
    serializer->setString("middleName", c.middleName());
    serializer->setString("lastName", c.lastName());
    serializer->setString("nameInPinyin", c.pinYinName());
    serializer->setString("nameInJianpin", c.jianPinName());
    serializer->setString("avatarAddr", c.avatarID());
    serializer->setString("remark", c.remark());
    serializer->setString("email", c.email());
    serializer->setString("mobile", c.mobile());
    serializer->setInt("folderType", ServerFolderTypeFromLocalType(folderType_));
    serializer->setString("folderId", folderId_);
    std::vector<std::shared_ptr<ISerializable>> fields;
    fields.reserve(extensions_.size());
    for (const auto& row : extensions_) {
        // Null rows are skipped, so three rows with one null give a list of two.
        if (row) fields.push_back(std::make_shared<BadKeyValueSerializer>(row));
    }
    serializer->setObjectList("extend", fields);
    if (!clientId_.empty()) serializer->setString("clientId", clientId_);
}

}  // namespace wan
