// The generated interface of one entry of the sidebar's directory tree: a
// folder, a tag or the header of a group. Slot order is the order below.
#pragma once

#include <cstdint>
#include <memory>

#include "src/mail/zorvel_gen/mail_items.h"
#include "src/mail_common/zorvel_gen/folder_item.h"

namespace zorvel_gen {

class MailDirectoryEntry {
public:
    virtual ~MailDirectoryEntry() = default;
    virtual bool is_folder() = 0;
    virtual bool is_tag() = 0;
    virtual bool is_group() = 0;
    // Null unless the entry is of that kind.
    virtual std::shared_ptr<FolderItem> folder() = 0;
    virtual std::shared_ptr<TagItem> tag() = 0;
    // The group of a group entry, at most 4; -1 for folder and tag entries.
    virtual int32_t group_value() = 0;
    virtual bool can_expand() = 0;
    virtual bool is_expand() = 0;
    virtual void ToggleExpand() = 0;
};

}  // namespace zorvel_gen
