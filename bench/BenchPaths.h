#pragma once

// Paths of the build a benchmark program belongs to, read at run time from its build tree (see
// pf::BuildTree), so that no benchmark object holds the checkout's folder.
#include <string>

#include "platform/foundation/BuildTree.h"

namespace benchsupport {

// The source tree the program was built from (fixtures, resources, helper scripts).
inline std::string sourceDir() {
    const auto& tree = pf::BuildTree::ofThisProgram();
    return tree ? tree->sourceDir().string() : std::string(".");
}

// The application program of the same build; empty when the build has none.
inline std::string quarvelExecutable() {
    const auto& tree = pf::BuildTree::ofThisProgram();
    return tree ? tree->quarvelExecutable().string() : std::string();
}

}  // namespace benchsupport
