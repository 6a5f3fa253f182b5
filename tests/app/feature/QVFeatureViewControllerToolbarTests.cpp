// The feature screen's toolbars over the clarity feature: taps on presets, categories and value
// items, a new user preset with its thumbnail, and long presses that reset.

#include "tests/app/feature/FeatureViewControllerTestSupport.h"

namespace {
namespace QVFeatureViewControllerToolbarTests_ {

using namespace QVFeatureViewControllerTestSupport_;

// A clarity screen that answers to a few key-named handlers and records every hook in order.
class EventScreen : public ClarityScreen {
    PF_CLASS(EventScreen, QVFeatureViewController)
public:
    using ClarityScreen::ClarityScreen;
    std::vector<std::string> log;
    static void describe(pf::ClassDescription<EventScreen>& d) {
        d.handler("claritySelected", [](EventScreen& s) { s.log.push_back("claritySelected"); });
        d.handler("clarityDeselected", [](EventScreen& s) { s.log.push_back("clarityDeselected"); });
        d.handler("presetsItemSelected:", [](EventScreen& s, const std::shared_ptr<pf::Object>& item) {
            s.log.push_back("presetsItemSelected: " + std::dynamic_pointer_cast<QVFeatureItem>(item)->key());
        });
        d.handler("presetsItemDeselected:", [](EventScreen& s, const std::shared_ptr<pf::Object>& item) {
            s.log.push_back("presetsItemDeselected: " + std::dynamic_pointer_cast<QVFeatureItem>(item)->key());
        });
        d.handler("toneItemReset:", [](EventScreen& s, const std::shared_ptr<pf::Object>& item) {
            s.log.push_back("toneItemReset: " + std::dynamic_pointer_cast<QVFeatureItem>(item)->key());
        });
    }

protected:
    void categorySelected(const QVFeatureItemCollectionPtr& c) override {
        log.push_back("categorySelected " + c->key());
    }
    void categoryDeselected(const QVFeatureItemCollectionPtr& c) override {
        log.push_back("categoryDeselected " + c->key());
    }
    void presetSet(const QVFeaturePresetItemPtr& p) override { log.push_back("presetSet " + p->key()); }
    void presetUnset(const QVFeaturePresetItemPtr& p) override { log.push_back("presetUnset " + p->key()); }
};

class ButtonLog : public pf::Object {
    PF_CLASS(ButtonLog, pf::Object)
public:
    void onButton(const std::shared_ptr<pf::Object>& event) {
        if (auto button = std::dynamic_pointer_cast<QVButtonPressedEvent>(event))
            events.emplace_back(button->keyPath(), button->action());
    }
    std::vector<std::pair<std::string, std::uint64_t>> events;
    static void describe(pf::ClassDescription<ButtonLog>& d) { d.handler("onButton:", &ButtonLog::onButton); }
};

// The item with the key anywhere under the collection.
QVFeatureItemPtr findFeatureItem(const QVFeatureItemCollection& collection, const std::string& key) {
    for (const auto& item : collection.items()) {
        if (item->key() == key) return item;
        if (auto inner = std::dynamic_pointer_cast<QVFeatureItemCollection>(item))
            if (auto found = findFeatureItem(*inner, key)) return found;
    }
    return nullptr;
}

double inputValue(const MVImageProcessor& processor, const char* key) {
    return processor.inputModel().get(key).doubleValue();
}

// Taps on the real toolbars: a preset sets the processor's values, a category change drops the
// selected item (its deselection first), and a value item becomes the target of the value drag.
TEST_F(QVFeatureViewControllerTest, ToolbarTapsDrivePresetsCategoriesAndTheValueDrag) {
    auto events = std::make_shared<EventScreen>(session);
    screen = events;
    open();
    auto& toolbars = *screen->toolbarsViewController();
    auto presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Presets"));
    auto adjust = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Adjust"));
    auto crisp = presets ? std::dynamic_pointer_cast<QVFeaturePresetItem>(findFeatureItem(*presets, "Crisp")) : nullptr;
    auto clarityItem = screen->model()->itemForKeyPath("Adjust.Clarity");
    ASSERT_TRUE(presets && adjust && crisp && clarityItem);
    ASSERT_EQ(screen->selectedCategory(), presets) << "the first category on opening";
    EXPECT_TRUE(screen->presetBehavior()->isPresetsCategoryActive());
    EXPECT_EQ(screen->presetBehavior()->thumbnailsSize(), (pf::Size{93, 93})) << "a 667-point phone";

    events->log.clear();
    toolbars.selectItem(crisp, true, true);
    EXPECT_EQ(screen->selectedItem(), crisp);
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), crisp);
    const auto& processor = *screen->imageProcessor();
    EXPECT_DOUBLE_EQ(inputValue(processor, "clarity"), 0.5);
    EXPECT_DOUBLE_EQ(inputValue(processor, "fineContrast"), 0.3);
    EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), 0.4);
    // A preset is a subitem of the one-of-many presets category: the category's handler hears it.
    // The screen opened on the feature's base preset: it is unset before the new one is set.
    EXPECT_EQ(events->log,
              (std::vector<std::string>{"presetsItemSelected: Crisp", "presetUnset Neutral", "presetSet Crisp"}));

    // Selecting the same preset from code marks it again without any delegate call.
    events->log.clear();
    screen->selectItem(crisp);
    EXPECT_TRUE(events->log.empty());

    toolbars.selectItem(adjust, true, true);
    EXPECT_EQ(screen->selectedCategory(), adjust);
    EXPECT_EQ(screen->selectedItem(), nullptr);
    EXPECT_FALSE(screen->presetBehavior()->isPresetsCategoryActive());
    EXPECT_EQ(events->log, (std::vector<std::string>{"presetsItemDeselected: Crisp", "categoryDeselected Presets",
                                                     "categorySelected Adjust"}));

    events->log.clear();
    toolbars.selectItem(clarityItem, true, true);
    EXPECT_EQ(screen->selectedItem(), clarityItem);
    EXPECT_EQ(events->log, (std::vector<std::string>{"claritySelected"}));
    const double sharpen = inputValue(processor, "sharpen");
    auto& drag = *screen->adjustBehavior();
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    drag.mvViewPanned(pf::GestureRecognizerState::Changed, {60, 0});
    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    EXPECT_GT(inputValue(processor, "clarity"), 0.5) << "the drag moves the selected item's value";
    EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), sharpen) << "and no other";

    events->log.clear();
    screen->deselectSelectedItem();
    EXPECT_EQ(screen->selectedItem(), nullptr);
    EXPECT_EQ(events->log, (std::vector<std::string>{"clarityDeselected"}));
    frame();
}

// The key/value store the presets keep the user's presets in.
class StoreModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVSQLiteStorageManager> storage;
    void configure() override { bind<QVStorageManager>(storage); }
};

// "New" on the real screen: once a value is changed by hand the presets bar offers it, a tap saves
// the processor's state as a user preset, and that preset's cell shows its thumbnail as soon as
// it is rendered, without the screen being opened again: the photo with the preset applied.
TEST_F(QVFeatureViewControllerTest, ANewUserPresetShowsItsThumbnailOnceRendered) {
    // User presets live in the store, as in the application.
    qvtest::TemporaryDirectory dir{"quarvel-new-preset"};
    QVSQLiteConnectionManager connections;
    auto store = std::make_shared<StoreModule>();
    store->storage = *QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections);
    pf::Injector::defaultInjector()->addModule(store);
    // The screen goes before the store and its connections, however the test ends.
    struct Guard {
        std::function<void()> atExit;
        ~Guard() { atExit(); }
    } closeScreen{[this, store] {
        if (window) window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        pf::Injector::defaultInjector()->removeModule(store);
    }};
    screen = std::make_shared<ClarityScreen>(session);
    open();
    pf::TouchSynthesizer touches(window);
    auto& toolbars = *screen->toolbarsViewController();
    auto presets = screen->presetBehavior()->presetsCategory();
    ASSERT_TRUE(presets && presets->userCollection());
    auto bar = toolbars.barForKey("Presets");
    ASSERT_TRUE(bar);
    auto cellFor = [&](const QVFeatureItemPtr& item) -> std::shared_ptr<QVPresetCell> {
        auto path = qv_indexPathForItem(*bar, item);
        return path ? std::dynamic_pointer_cast<QVPresetCell>(bar->cellForItemAtIndexPath(*path)) : nullptr;
    };
    auto tap = [&](const pf::View& view) {
        const pf::Rect r = view.convertRectToView(view.bounds(), nullptr);
        touches.tap({r.midX(), r.midY()});
        advance(0.5);
    };

    // A drag of the clarity value leaves the preset; back in the presets, "New" is offered.
    toolbars.selectItem(screen->model()->itemForKeyPath("Adjust"), true, true);
    toolbars.selectItem(screen->model()->itemForKeyPath("Adjust.Clarity"), true, true);
    auto& drag = *screen->adjustBehavior();
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    drag.mvViewPanned(pf::GestureRecognizerState::Changed, {80, 0});
    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    advance(0.5);
    toolbars.selectItem(presets, true, true);
    advance(0.5);
    auto base = presets->baseItemForUserPresets();
    ASSERT_TRUE(base) << "a value changed by hand offers \"New\"";
    auto baseCell = cellFor(base);
    ASSERT_TRUE(baseCell);
    // The GPU queue is held while the user saves the preset, sets its intensity and moves on to
    // another preset: the new preset changes (its intensity is kept) while its picture is drawn.
    auto gpu = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    ASSERT_TRUE(gpu);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    gpu->runAsync([released] { released.wait_for(std::chrono::seconds(10)); });
    struct Release {
        std::promise<void>& promise;
        bool done = false;
        void operator()() {
            if (!done) promise.set_value();
            done = true;
        }
        ~Release() { (*this)(); }
    } releaseGPU{release};
    tap(*baseCell);

    auto user = presets->userCollection();
    ASSERT_FALSE(user->items().empty());
    auto made = std::dynamic_pointer_cast<QVFeaturePresetItem>(user->items().front());
    ASSERT_TRUE(made && !made->isBaseForNewPresets());
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), made);
    EXPECT_GT(made->inputModel().get("clarity").doubleValue(), 0);
    const pf::Value saved =
        store->storage->objectForKeyedSubscript("Presets.UserCollections." + screen->model()->key() + ".User");
    EXPECT_EQ(saved.size(), 1u) << "the new preset is stored";
    screen->presetBehavior()->setPresetIntensity(0.5);
    auto crisp = findFeatureItem(*presets, "Crisp");
    ASSERT_TRUE(crisp && cellFor(crisp));
    tap(*cellFor(crisp));
    ASSERT_EQ(screen->presetBehavior()->activePresetItem(), crisp);
    EXPECT_EQ(made->intensity(), 0.5);
    releaseGPU();

    std::shared_ptr<QVPresetCell> cell;
    // The render runs on the GPU queue in real time; the main queue and the clock move meanwhile.
    const bool shown = pf::RunLoop::main()->runUntil(
        [&] {
            clock->advance(1.0 / 60);
            window->layoutIfNeeded();
            cell = cellFor(made);
            return cell && cell->presetItem() == made && cell->thumbnailImage() && !cell->isThumbnailImageHidden();
        },
        20);
    ASSERT_TRUE(shown) << (cell ? "the cell shows no thumbnail" : "the new preset has no cell");

    // The picture is the photo, aspect-filled into the square, with the preset applied: it follows
    // the photo's structure and differs from the neutral preset's picture.
    const cv::Mat thumb = cell->thumbnailImage()->mat().clone();
    ASSERT_EQ(thumb.type(), CV_8UC4);
    const int side = std::min(photo.cols, photo.rows);
    cv::Mat photoSmall;
    cv::resize(photo(cv::Rect((photo.cols - side) / 2, (photo.rows - side) / 2, side, side)), photoSmall, thumb.size(),
               0, 0, cv::INTER_AREA);
    cv::Mat thumbGrey, photoGrey, correlation;
    cv::cvtColor(thumb, thumbGrey, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(photoSmall, photoGrey, cv::COLOR_RGBA2GRAY);
    cv::matchTemplate(thumbGrey, photoGrey, correlation, cv::TM_CCOEFF_NORMED);
    EXPECT_GT(correlation.at<float>(0, 0), 0.8) << "the thumbnail is not the photo";
    auto neutral = cellFor(screen->model()->itemForKeyPath("Presets.Neutral.Neutral"));
    ASSERT_TRUE(neutral && neutral->thumbnailImage());
    EXPECT_GT(maxDifference(thumb, neutral->thumbnailImage()->mat()), 10) << "the preset is not applied";

    // Another preset chosen, the new one's cell shows that picture on screen.
    advance(0.2);
    const cv::Mat shot = screenshot("feature_screen_new_user_preset");
    const pf::Rect r = cell->thumbnailImageView()->convertRectToView(cell->thumbnailImageView()->bounds(), nullptr);
    const double scale = double(shot.cols) / window->bounds().size.width;
    // Inside the image view, clear of the cell's title band at its top.
    const cv::Rect area = cv::Rect(int(r.origin.x * scale), int(r.origin.y * scale), int(r.size.width * scale),
                                   int(r.size.height * scale));
    const cv::Rect inner(area.x + area.width / 4, area.y + area.height / 2, area.width / 2, area.height / 3);
    ASSERT_EQ(inner & cv::Rect(0, 0, shot.cols, shot.rows), inner);
    cv::Mat expected, shownPixels, diff;
    cv::resize(thumb, expected, area.size(), 0, 0, cv::INTER_AREA);
    cv::cvtColor(shot(inner), shownPixels, cv::COLOR_RGBA2RGB);
    cv::cvtColor(expected(cv::Rect(inner.x - area.x, inner.y - area.y, inner.width, inner.height)), expected,
                 cv::COLOR_RGBA2RGB);
    cv::absdiff(shownPixels, expected, diff);
    EXPECT_LT(cv::mean(diff)[0] + cv::mean(diff)[1] + cv::mean(diff)[2], 3 * 12.0)
        << "the cell on screen does not show the new preset's picture";
}

// A long press resets the item's value to the processor's default and posts the reset event; a
// preset ignores it. The programming errors raise with their messages.
TEST_F(QVFeatureViewControllerTest, LongPressResetsAndMisuseRaises) {
    screen = std::make_shared<ClarityScreen>(session);
    open();
    auto& toolbars = *screen->toolbarsViewController();
    auto adjust = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Adjust"));
    auto presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Presets"));
    ASSERT_TRUE(presets);
    auto crisp = findFeatureItem(*presets, "Crisp");
    auto clarityItem = screen->model()->itemForKeyPath("Adjust.Clarity");
    auto sharpenItem = screen->model()->itemForKeyPath("Adjust.Sharpen");
    ASSERT_TRUE(adjust && crisp && clarityItem && sharpenItem);
    auto& processor = *screen->imageProcessor();
    toolbars.selectItem(crisp, true, true);
    const double crispSharpen = inputValue(processor, "sharpen");
    ASSERT_NE(crispSharpen, processor.defaultValueForKey("sharpen").doubleValue());

    auto buttons = std::make_shared<ButtonLog>();
    QVEventBus::observe(&QVButtonPressedEvent::staticClass(), buttons, "onButton:");
    screen->toolbarViewControllerDidLongPressItem(toolbars, crisp);
    EXPECT_TRUE(buttons->events.empty()) << "presets ignore long presses";
    EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), crispSharpen);

    toolbars.selectItem(adjust, true, true);
    buttons->events.clear();  // the category tap's own event
    screen->toolbarViewControllerDidLongPressItem(toolbars, sharpenItem);
    EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), processor.defaultValueForKey("sharpen").doubleValue());
    EXPECT_DOUBLE_EQ(inputValue(processor, "clarity"), 0.5) << "only the pressed item resets";
    EXPECT_FALSE(screen->processToScreen()) << "the reset's adjustment is closed";
    QVEventBus::removeObserver(buttons.get(), &QVButtonPressedEvent::staticClass());
    const std::vector<std::pair<std::string, std::uint64_t>> expected{{"Adjust.Sharpen", QVButtonPressedEvent::Reset}};
    EXPECT_EQ(buttons->events, expected);

    const auto raisesWith = [](const std::function<void()>& call, const std::string& text) {
        try {
            call();
            ADD_FAILURE() << "no exception, expected: " << text;
        } catch (const MVException& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    };
    raisesWith([&] { screen->toolbarViewControllerDidTapToggleItem(toolbars, clarityItem); },
               "Can not toggle deselected item Adjust.Clarity");
    raisesWith([&] { screen->resetValueForItem(crisp); },
               "Can not reset value for item: " + crisp->keyPath() + ", no target object value attached to this item.");
    EXPECT_THROW(screen->selectItem(nullptr), MVInvalidArgumentException);
    frame();
}

// The clarity model with a one-of-many collection "Tone" on the saturation value in the Adjust
// category, written to the folder.
std::filesystem::path writeToneModel(const std::filesystem::path& folder) {
    const auto source = pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist");
    EXPECT_TRUE(source.has_value());
    std::ifstream in(source.value_or(""));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t blackPoint = text.find("<string>BlackPoint</string>");
    EXPECT_NE(blackPoint, std::string::npos);
    const std::size_t end = text.find("</dict>", blackPoint) + std::string("</dict>").size();
    const std::string tone = R"(
<dict><key>key</key><string>Tone</string><key>type</key><string>QVFeatureItemCollection</string>
<key>isOneOfManyCollection</key><true/><key>targetObjectValueKeyPath</key><string>saturation</string>
<key>items</key><array>
<dict><key>key</key><string>Muted</string><key>type</key><string>QVFeatureSelectableItem</string></dict>
<dict><key>key</key><string>Vivid</string><key>type</key><string>QVFeatureSelectableItem</string></dict>
</array></dict>)";
    text.insert(end, tone);
    const auto path = folder / "QVClarityToneModel.plist";
    std::ofstream(path) << text;
    return path;
}

// A long press on a subitem resets its collection's value, unless the screen handles the reset
// of that collection's items itself.
TEST_F(QVFeatureViewControllerTest, LongPressOnASubitemResetsItsCollection) {
    qvtest::TemporaryDirectory folder;
    const auto model = writeToneModel(folder.path());
    for (const bool handles : {false, true}) {
        SCOPED_TRACE(handles ? "screen handles toneItemReset:" : "plain screen");
        auto events = std::make_shared<EventScreen>(session);
        screen = handles ? std::shared_ptr<ClarityScreen>(events) : std::make_shared<ClarityScreen>(session);
        screen->plistPath = model;
        open();
        auto muted = screen->model()->itemForKeyPath("Adjust.Tone.Muted");
        ASSERT_TRUE(muted);
        ASSERT_TRUE(QVFeatureViewController::isSubitem(*muted));
        auto& processor = *screen->imageProcessor();
        clarity()->setSaturation(-0.4);
        clarity()->setSharpen(0.3);
        screen->toolbarViewControllerDidLongPressItem(*screen->toolbarsViewController(), muted);
        EXPECT_DOUBLE_EQ(inputValue(processor, "saturation"),
                         handles ? -0.4 : processor.defaultValueForKey("saturation").doubleValue());
        EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), 0.3);
        if (handles) {
            ASSERT_FALSE(events->log.empty());
            EXPECT_EQ(events->log.back(), "toneItemReset: Muted");
        }
        window->setRootViewController(nullptr);
        screen.reset();
    }
}

}  // namespace QVFeatureViewControllerToolbarTests_
}  // namespace
