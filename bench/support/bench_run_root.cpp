// The run folder of a benchmark that is set in the test fixtures: they make
// their temporary folders below it, as under a test program's main (which
// the benchmarks do not link, having their own).
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace quenrak::test {

const std::string& runRoot() {
    static const std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenrak-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return root;
}

}  // namespace quenrak::test
