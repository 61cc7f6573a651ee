// The generated interface of one folder as the user interface sees it: its
// properties, its sync and load-more, and the folder operations started from
// it. Slot order is the order below.
//
// Every callback is called at most once, on a core thread; code 0 with empty
// message and domain means success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace zorvel_gen {

class FolderItem {
public:
    virtual ~FolderItem() = default;

    virtual std::shared_ptr<User> user() = 0;
    virtual std::string entry_id() = 0;
    virtual std::string folder_id() = 0;
    virtual int32_t folder_type() = 0;
    virtual std::string folder_path() = 0;
    virtual std::string group_name() = 0;
    virtual int32_t level() = 0;
    virtual int64_t order() = 0;
    virtual bool should_push() = 0;
    virtual void set_should_push(bool value) = 0;
    virtual bool is_local() = 0;
    virtual bool is_system() = 0;
    virtual bool is_pop() = 0;
    virtual bool is_favorite() = 0;
    virtual int64_t order_at_category() = 0;
    virtual int64_t order_at_favorite() = 0;
    virtual std::string owner_email() = 0;
    virtual std::string name() = 0;
    virtual void set_name(const std::string& name) = 0;
    virtual int32_t unread_item_count() = 0;
    virtual bool has_more() = 0;
    virtual int32_t items_count() = 0;
    virtual bool has_children() = 0;
    virtual bool is_shared_from_other() = 0;
    virtual std::string color() = 0;
    virtual int64_t last_visited_date() = 0;
    virtual void set_last_visited_date(int64_t date) = 0;
    virtual int64_t unread_count_since_last_visit() = 0;
    virtual std::string parent_id() = 0;
    virtual std::vector<std::shared_ptr<FolderItem>> subfolders() = 0;
    virtual void Sync(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void LoadMore(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Delete(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void MoveTo(const std::shared_ptr<FolderItem>& target, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<FolderItem> AddSubFolder(const std::string& name,
                                                     const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual int32_t Compare(const std::shared_ptr<FolderItem>& other) = 0;
};

}  // namespace zorvel_gen
