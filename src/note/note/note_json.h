// The JSON text of a note as the notes pages get it, written straight from
// its values: the text `Note::ToJsonObject().dump()` gives, member for
// member and byte for byte (json11's separators, key order and escaping),
// without building the value first. A note list answer holds hundreds of
// notes, and building each one's value only to write it out cost most of
// the answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wan {

class Attachment;

// The values of one note's JSON object.
struct NoteJsonValues {
    std::string_view bodyHtml;
    int64_t createDate = 0;
    std::string_view creatorEmail;
    std::string_view creatorName;
    // The member "first_image_url" when set.
    const std::string* firstImageUrl = nullptr;
    int64_t folderRID = 0;
    std::string_view itemId;
    std::string_view linkId;
    std::string_view localId;
    std::string_view modifierEmail;
    int64_t modifyDate = 0;
    std::string_view mofidierName;
    // Null writes an empty list.
    const std::vector<std::shared_ptr<Attachment>>* resourceList = nullptr;
    int64_t rid = 0;
    std::string_view subject;
    std::string_view summary;
};

// Appends the note's JSON object.
void AppendNoteJson(const NoteJsonValues& values, std::string& out);

}  // namespace wan
