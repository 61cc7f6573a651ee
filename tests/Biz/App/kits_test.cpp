// The kits the program installs before the core starts: the mail lists'
// search among them, without which a list's search field neither searches
// nor suggests.
#include <gtest/gtest.h>

#include "Biz/App/kits.h"
#include "presenters/session_list/session_list_presenter.h"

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

}  // namespace
