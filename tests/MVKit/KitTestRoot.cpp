#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/AppFolders.h"
#include "tests/support/TestSupport.h"

namespace {

// Every kit test runs with the application's folders under a temporary root of its own, so that
// no test writes into the user's folders and the kit's folders (fixed on first use) lie there too.
class KitTestRoot : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = std::make_unique<qvtest::TemporaryDirectory>("quarvel-kit");
        pf::AppFolders::setRootOverride(root_->path());
    }
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        root_.reset();
    }

private:
    std::unique_ptr<qvtest::TemporaryDirectory> root_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new KitTestRoot);

}  // namespace
