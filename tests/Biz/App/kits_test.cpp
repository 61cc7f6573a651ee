// The kits the program installs before the core starts: the mail lists'
// search among them, without which a list's search field neither searches
// nor suggests.
#include <gtest/gtest.h>

#include "Biz/App/kits.h"
#include "presenters/session_list/session_list_presenter.h"
#include "src/skeleton/registry/service_manager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(Kits, TheMailListsSearchIsInstalledWithTheKits) {
    wan::SessionListSearchSeam::Set({});
    biz::installKits();
    const wan::SessionListSearchSeam seam = wan::SessionListSearchSeam::Get();
    EXPECT_TRUE(seam.create);
    EXPECT_TRUE(seam.changeFolder);
    EXPECT_TRUE(seam.changeTag);
    EXPECT_TRUE(seam.changeAccount);
}

// The kits are set up in the order their factories were registered: the
// big-attachment plug-in hands itself to the mail module, so the mail kit
// comes first; the drive is there before the plug-in would bring its own.
TEST(Kits, TheFactoriesAreRegisteredInTheirStartOrder) {
    biz::installKits();
    std::vector<std::string> names;
    for (auto* factory : wan::ServiceManager::Factories()) names.push_back(factory->GetName());
    const std::vector<std::string> order = {"feedback",     "mail",     "netdisk",       "contact",
                                            "display_name", "calendar", "bigattachment", "std_protocol"};
    std::vector<std::string> seen;
    for (const auto& name : names)
        if (std::find(order.begin(), order.end(), name) != order.end()) seen.push_back(name);
    EXPECT_EQ(seen, order);
    // Installing again adds nothing: the registry keeps the first of a name.
    biz::installKits();
    EXPECT_EQ(wan::ServiceManager::Factories().size(), names.size());
}

}  // namespace
