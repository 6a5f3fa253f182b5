#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qvtest {

// Whether a missing reference tool (exiftool, ImageMagick, lcms2's tificc, rsvg-convert, hb-shape and hb-view,
// python3 with kiwisolver, shapely or svgelements: all in
// scripts/packages.txt) fails the test instead of skipping it: set QV_REQUIRE_REFERENCE_TOOLS=1
// where the tools must be there (CI), so that a comparison never passes unseen.
inline bool referenceToolsRequired() {
    const char* required = std::getenv("QV_REQUIRE_REFERENCE_TOOLS");
    return required && *required && std::string(required) != "0";
}

}  // namespace qvtest

// Skips the test for want of a reference tool, or fails it when the tools are required.
#define QV_SKIP_WITHOUT_REFERENCE_TOOL(message)                                                        \
    do {                                                                                              \
        if (::qvtest::referenceToolsRequired())                                                       \
            GTEST_FAIL() << message << " (a reference tool is required: QV_REQUIRE_REFERENCE_TOOLS)"; \
        else                                                                                          \
            GTEST_SKIP() << message;                                                                  \
    } while (false)
