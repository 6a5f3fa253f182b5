// The settings screen in the application's desktop window, worked with the desktop's mouse: the
// product button and the settings row clicked, the export quality slider dragged to its end (TIFF), the
// table scrolled by drags down to its last rows (which a phone's window cannot show at once), the
// tool tips reset and a feedback mail sent from there.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/feature/model/QVFeatureClasses.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/cells/QVMenuSliderCell.h"
#include "app/menu/model/QVMenuSettingsModel.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/controls/QVSlider.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/services/ComposeViewControllers.h"
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

class QVSettingsWindowRoadTest : public WindowRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        ::setenv(pf::MailComposeViewController::OutboxEnvironmentVariable, outbox().c_str(), 1);
        WindowRoadTest::SetUp();
    }
    void TearDown() override {
        WindowRoadTest::TearDown();
        ::unsetenv(pf::MailComposeViewController::OutboxEnvironmentVariable);
    }
    std::filesystem::path outbox() const { return outboxFolder.path(); }

    std::shared_ptr<QVMenuTopViewController> menu() const {
        return std::dynamic_pointer_cast<QVMenuTopViewController>(delegate()->rootViewController()->topPresentedViewController());
    }
    std::shared_ptr<QVMenuViewController> topScreen() const {
        auto top = menu();
        if (!top) return nullptr;
        auto detail = top->detailScreens();
        if (!detail.empty()) return std::dynamic_pointer_cast<QVMenuViewController>(detail.back());
        return std::dynamic_pointer_cast<QVMenuViewController>(top->splitMasterController()->topViewController());
    }
    // The window rect of an item's row, as the table places it now.
    static std::optional<pf::Rect> rowRect(QVMenuViewController& screen, const std::string& key) {
        auto item = screen.model()->itemWithKey(key);
        if (!item) return std::nullopt;
        auto path = screen.dataSource()->indexPathForItem(*item);
        if (!path) return std::nullopt;
        auto& table = *screen.tableView();
        return table.convertRectToView(table.rectForRowAtIndexPath(*path), nullptr);
    }
    static bool rowFullyShown(QVMenuViewController& screen, const std::string& key) {
        auto row = rowRect(screen, key);
        auto& table = *screen.tableView();
        const pf::Rect shown = table.convertRectToView(table.bounds(), nullptr);
        return row && row->height() > 0 && row->minY() >= shown.minY() - 0.5 && row->maxY() <= shown.maxY() + 0.5;
    }
    // Drags the table up with the mouse until the row is wholly in sight, a few times at most.
    static bool scrollTo(QVMenuViewController& screen, const std::string& key) {
        auto& table = *screen.tableView();
        for (int i = 0; i < 8 && !rowFullyShown(screen, key); ++i) {
            const pf::Rect shown = table.convertRectToView(table.bounds(), nullptr);
            const double x = shown.minX() + 12;
            hands().drag({{x, shown.maxY() - 20}, {x, shown.maxY() - 20 - shown.height() * 0.4}}, 16);
            EXPECT_TRUE(settle());
        }
        return rowFullyShown(screen, key);
    }
    static std::shared_ptr<QVMenuCell> cellOf(QVMenuViewController& screen, const std::string& key) {
        auto item = screen.model()->itemWithKey(key);
        auto path = item ? screen.dataSource()->indexPathForItem(*item) : std::nullopt;
        return path ? std::dynamic_pointer_cast<QVMenuCell>(screen.tableView()->cellForRowAtIndexPath(*path)) : nullptr;
    }

    TemporaryDirectory outboxFolder{"quarvel-window-outbox"};
};

TEST_F(QVSettingsWindowRoadTest, TheSettingsScreenScrollsAndItsLastRowsAnswerTheMouse) {
    click(*main()->topBarView()->buttons().at(QVMainTopBarButtonProduct));
    ASSERT_TRUE(waitFor([&] { return menu() && still(); })) << "the product button opens the menu";
    auto top = topScreen();
    ASSERT_TRUE(top);
    auto settingsRow = rowRect(*top, "settings");
    ASSERT_TRUE(settingsRow);
    hands().click({settingsRow->midX(), settingsRow->midY()});
    std::shared_ptr<QVMenuViewController> screen;
    ASSERT_TRUE(waitFor([&] {
        screen = topScreen();
        return screen && std::dynamic_pointer_cast<QVMenuSettingsModel>(screen->model()) && still();
    })) << "the settings row opens the settings screen";
    auto settings = pf::Injector::defaultInjector()->get<QVSettings>();

    // The export quality's slider dragged to its right end: TIFF.
    {
        auto cell = std::dynamic_pointer_cast<QVMenuSliderCell>(cellOf(*screen, "qualityLevel"));
        ASSERT_TRUE(cell);
        const auto& slider = *cell->slider();
        const pf::Point thumb = slider.convertPointToView(slider.thumbCenter(), nullptr);
        const pf::Rect s = slider.convertRectToView(slider.bounds(), nullptr);
        // Held a moment first: a drag that moves at once scrolls the table instead.
        hands().drag({thumb, {s.maxX() - 1, thumb.y}}, 16, 0.4);
        ASSERT_TRUE(settle());
        EXPECT_EQ(settings->exportSettings()->qualityLevel().value(), QVExportQualityLevelTIFF);
    }

    // The table is taller than the window: its last rows come into sight by drags alone.
    auto& table = *screen->tableView();
    EXPECT_GT(table.contentSize().height, table.bounds().height()) << "a phone's window cannot show every row";
    EXPECT_FALSE(rowFullyShown(*screen, "feedback"));
    ASSERT_TRUE(scrollTo(*screen, "resetToolTips")) << "drags scroll the table down to the resets";
    auto storage = pf::Injector::defaultInjector()->get<QVStorageManager>();
    ASSERT_TRUE(storage->setObject(pf::Value(true), qv_keyPrefixForToolTips() + ".Crop").ok());
    {
        auto row = rowRect(*screen, "resetToolTips");
        hands().click({row->midX(), row->midY()});
        ASSERT_TRUE(settle());
        EXPECT_TRUE(storage->keysWithPrefix(qv_keyPrefixForToolTips()).empty()) << "the click reset the tool tips";
    }
    ASSERT_TRUE(scrollTo(*screen, "feedback")) << "drags scroll the table down to its last row";
    EXPECT_TRUE(rowFullyShown(*screen, "about"));
    {
        auto row = rowRect(*screen, "feedback");
        hands().click({row->midX(), row->midY()});
        std::shared_ptr<pf::MailComposeViewController> composer;
        ASSERT_TRUE(waitFor([&] {
            composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(
                delegate()->rootViewController()->topPresentedViewController());
            return composer && still();
        })) << "the feedback row brings the mail composer";
        click(*composer->sendButton());
        ASSERT_TRUE(waitFor([&] { return menu() && delegate()->rootViewController()->topPresentedViewController() == menu() && still(); }))
            << "the composer goes once sent";
        std::size_t mails = 0;
        for (const auto& entry : std::filesystem::directory_iterator(outbox())) mails += entry.path().extension() == ".eml";
        EXPECT_EQ(mails, 1u) << "the feedback mail is in the outbox";
    }
}

}  // namespace qvtest
