// The settings screen in the application's desktop window, worked with the desktop's mouse: the
// product button and the settings row clicked, the export quality slider dragged to its end (TIFF), the
// table scrolled by drags that start on each kind of row, down to its last rows (which a phone's window cannot show at once), the
// tool tips reset and a feedback mail sent from there.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/feature/model/QVFeatureClasses.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/cells/QVMenuSliderCell.h"
#include "app/menu/cells/QVMenuSwitchCell.h"
#include "app/controls/QVSwitch.h"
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
    // One drag up the window that starts on a row, at a point of it (its middle, or a control of
    // it): the list moves with the finger wherever the finger lands, and the row's control is not
    // worked by it. Fails when the list does not follow.
    static void dragListFrom(QVMenuViewController& screen, const std::string& key, pf::Point from) {
        SCOPED_TRACE("a drag from the " + key + " row");
        auto& table = *screen.tableView();
        const pf::Rect shown = table.convertRectToView(table.bounds(), nullptr);
        ASSERT_TRUE(shown.contains(from)) << "the row is not in sight";
        const double before = table.contentOffset().y;
        const double room = table.contentSize().height + table.contentInset().bottom - table.bounds().height() - before;
        ASSERT_GT(room, 1) << "the list has no further to go";
        const double distance = std::min(shown.height() * 0.4, from.y - shown.minY() - 8);
        ASSERT_GT(distance, 60) << "too little of the list lies above the row to drag it";
        // The hand rests before it lifts: it puts the list where it wants it, without a flick.
        hands().drag({from, {from.x, from.y - distance}}, 16, 0, 0.2);
        EXPECT_TRUE(settle());
        // The drag's first few points only tell a drag from a touch; the rest moves the list.
        EXPECT_GT(table.contentOffset().y - before, std::min(room, distance * 0.6) - 1) << "the list moves";
    }
    static void dragListFromRow(QVMenuViewController& screen, const std::string& key) {
        auto row = rowRect(screen, key);
        ASSERT_TRUE(row) << key;
        dragListFrom(screen, key, {row->midX(), row->midY()});
    }
    // Drags the list up from rows in sight, one drag each, until the row is wholly in sight.
    static bool scrollTo(QVMenuViewController& screen, const std::string& key, int drags) {
        auto& table = *screen.tableView();
        for (int i = 0; i < drags && !rowFullyShown(screen, key); ++i) {
            const pf::Rect shown = table.convertRectToView(table.bounds(), nullptr);
            const pf::Point from{shown.midX(), shown.maxY() - 30};
            dragListFrom(screen, "lowest", from);
            if (::testing::Test::HasFailure()) return false;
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

    // The table is taller than the window: its last rows come into sight by drags alone, and a
    // drag moves the list from any kind of row it starts on: a slider's, a switch's, a row that
    // opens a list of choices. None of them is worked by the drag.
    auto& table = *screen->tableView();
    EXPECT_GT(table.contentSize().height, table.bounds().height()) << "a phone's window cannot show every row";
    EXPECT_FALSE(rowFullyShown(*screen, "feedback"));
    const auto maxSizeBefore = settings->exportSettings()->maxSize().value();
    {
        auto cell = std::dynamic_pointer_cast<QVMenuSliderCell>(cellOf(*screen, "maxSize"));
        ASSERT_TRUE(cell);
        const auto& slider = *cell->slider();
        dragListFrom(*screen, "maxSize", slider.convertPointToView(slider.thumbCenter(), nullptr));
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(settings->exportSettings()->maxSize().value(), maxSizeBefore) << "the slider did not slide";
    }
    {
        auto cell = std::dynamic_pointer_cast<QVMenuSwitchCell>(cellOf(*screen, "storeSessions"));
        ASSERT_TRUE(cell) << "the switch row is in sight";
        const bool on = cell->valueSwitch()->isOn();
        const auto& toggle = *cell->valueSwitch();
        dragListFrom(*screen, "storeSessions", centreOf(toggle));
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(cell->valueSwitch()->isOn(), on) << "the switch did not flip";
    }
    dragListFromRow(*screen, "unsavedSessionsCapacity");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(topScreen(), screen) << "the row's list of choices did not open";
    {
        auto cell = std::dynamic_pointer_cast<QVMenuSliderCell>(cellOf(*screen, "stepDuration"));
        ASSERT_TRUE(cell) << "the step duration row is in sight";
        const double position = cell->slider()->value();
        dragListFromRow(*screen, "stepDuration");
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(cell->slider()->value(), position) << "the slider did not slide";
    }
    ASSERT_TRUE(scrollTo(*screen, "resetToolTips", 3)) << "drags scroll the table down to the resets";
    auto storage = pf::Injector::defaultInjector()->get<QVStorageManager>();
    ASSERT_TRUE(storage->setObject(pf::Value(true), qv_keyPrefixForToolTips() + ".Crop").ok());
    {
        auto row = rowRect(*screen, "resetToolTips");
        hands().click({row->midX(), row->midY()});
        ASSERT_TRUE(settle());
        EXPECT_TRUE(storage->keysWithPrefix(qv_keyPrefixForToolTips()).empty()) << "the click reset the tool tips";
    }
    ASSERT_TRUE(scrollTo(*screen, "feedback", 3)) << "drags scroll the table down to its last row";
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
