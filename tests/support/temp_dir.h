// A private folder for one test, removed with the object.
#pragma once

#include <string>

namespace quenrak::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// The folder of this test run (XDG_DATA_HOME and friends point into it).
const std::string& runRoot();

}  // namespace quenrak::test
