#pragma once

#include <string>

namespace qvtest {

// The application program built beside the test programs (named by the build tree's
// QuarvelBuildTree.txt); throws when the build has none.
std::string quarvelExecutable();

}  // namespace qvtest
