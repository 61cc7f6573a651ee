// Where the web container finds a personal contact by its server item id,
// until the contacts kit is part of the build: the kit installs its module's
// look-up here. Without one nothing is found, so "EditContact" opens no
// window (the page still gets its answer).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wan {

class Account;
class Contact;
class Folder;

// The contact with this item id in one of the folders, or null. Called on
// the web container's shared worker thread.
using ContactLookup = std::function<std::shared_ptr<Contact>(
    const std::string& itemID, const std::vector<std::shared_ptr<Folder>>& folders,
    const std::shared_ptr<Account>& account)>;

// Any thread; an empty function removes the look-up.
void SetContactLookup(ContactLookup lookup);
ContactLookup GetContactLookup();

}  // namespace wan
