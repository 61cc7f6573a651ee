// The kits the program installs before the core starts: the mail lists'
// search among them, without which a list's search field neither searches
// nor suggests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "Biz/App/kits.h"
#include "presenters/session_list/session_list_presenter.h"
#include "src/skeleton/registry/service_manager.h"
#include "tests/support/child_process.h"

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
// The registry is the process's and keeps the first factory of a name, so
// the order is looked at in a process of its own, where the kits are the
// first thing installed, as at the program's start (other tests of this
// program install kits of their own first).
TEST(Kits, TheFactoriesAreRegisteredInTheirStartOrder) {
    const pid_t child = quenrak::test::spawnSelf("KitsChild.DISABLED_StartOrder", {});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST(KitsChild, DISABLED_StartOrder) {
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
