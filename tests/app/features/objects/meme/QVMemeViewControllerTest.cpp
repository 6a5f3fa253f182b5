// The Meme screen in an offscreen window over a real photograph: the editor opens on the caption
// of the half that was pressed, edits working copies of both captions, and confirm applies them as
// one step unless both are empty or unchanged; the feature model as Python's plistlib reads it.
#include "app/features/objects/meme/QVMemeViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "MVEngine/gpu/MVTexture.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/objects/meme/QVMemeProcessor.h"
#include "app/features/objects/meme/QVMemeTextView.h"
#include "app/features/objects/text/QVTextEditBehavior.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/Keyboard.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVMemeViewControllerTest_ {

class RecordingMemeScreen : public QVMemeViewController {
public:
    using QVMemeViewController::QVMemeViewController;
    void featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                    const std::optional<std::string>& description) override {
        undone.push_back(description.value_or(""));
        QVMemeViewController::featureUndoBehaviorWillUndoWithDescription(behavior, description);
    }
    std::vector<std::string> undone;
};

class QVMemeScreenTest : public qvtest::FeatureScreenTest<RecordingMemeScreen> {
protected:
    void SetUp() override {
        QVObjectsFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<RecordingMemeScreen>::SetUp();
        pf::Keyboard::shared().setCurrentInputMode(pf::TextInputMode{"en-US"});
    }
    void TearDown() override {
        if (screen && screen->memeTextView()) screen->memeTextView()->resignFirstResponder();
        advance(1);
        pf::Keyboard::shared().resetCurrentInputMode();
        qvtest::FeatureScreenTest<RecordingMemeScreen>::TearDown();
    }
    cv::Size photoSize() const override { return cv::Size(401, 301); }
    void open() {
        screen = std::make_shared<RecordingMemeScreen>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        advance(1.0 / 60);
        advance(1.0 / 60);
    }
    std::shared_ptr<QVMemeProcessor> processor() const { return screen->featureProcessor(); }
    void confirm() {
        screen->memeTextView()->keyboardToolbar()->confirmButton()->sendActionsForControlEvents(
            pf::ControlEventTouchUpInside);
        advance(pf::Keyboard::AnimationDuration + 0.05);
    }
    std::size_t undoSteps() {
        auto& undo = *screen->featureUndoBehavior();
        std::size_t steps = 0;
        while (undo.canUndo()) {
            EXPECT_TRUE(undo.undo().ok());
            ++steps;
        }
        return steps;
    }
};

}  // namespace QVMemeViewControllerTest_
}  // namespace

using namespace QVMemeViewControllerTest_;

// The half of the photo decides the caption, in content pixels; the editor shows an empty field
// for a placeholder, and the text view spans the screen above the keyboard.
TEST_F(QVMemeScreenTest, TheEditorOpensOnTheCaptionOfThePressedHalf) {
    open();
    ASSERT_TRUE(processor());
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    screen->selectCaptionForContentY(301 / 2.0 + 1);
    EXPECT_FALSE(screen->memeTextView()->topButtonSelected());
    screen->selectCaptionForContentY(301 / 2.0 - 1);
    EXPECT_TRUE(screen->memeTextView()->topButtonSelected());

    screen->bottomTextSelected();
    advance(pf::Keyboard::AnimationDuration + 0.05);
    auto view = screen->memeTextView();
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_FALSE(view->isHidden());
    EXPECT_FALSE(view->topButtonSelected());
    EXPECT_EQ(view->text(), "");
    EXPECT_GT(screen->keyboardHeight(), 0);
    window->layoutIfNeeded();
    EXPECT_NEAR(view->frame().height(), screen->view()->bounds().height() - screen->keyboardHeight(), 1e-6);
    EXPECT_NEAR(view->frame().width(), screen->view()->bounds().width(), 1e-6);
    auto behavior = screen->memeTextEditBehavior();
    const auto drawers = screen->mutuallyExclusiveDrawerBehaviors();
    EXPECT_NE(std::find(drawers.begin(), drawers.end(), std::static_pointer_cast<QVDrawerBehavior>(behavior)),
              drawers.end());
    confirm();
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(screen->keyboardHeight(), 0);
    EXPECT_FALSE(screen->featureUndoBehavior()->canUndo()) << "both fields empty: nothing changes";
    EXPECT_EQ(processor()->topTextString(), "LONG PRESS TO EDIT");
}

// Only the bottom field filled: the top placeholder goes, the bottom takes the text, one step
// titled "Change text"; Top keeps what was typed under Bottom; unchanged copies record nothing.
TEST_F(QVMemeScreenTest, ConfirmAppliesBothCaptionsAsOneStep) {
    open();
    screen->bottomTextSelected();
    advance(pf::Keyboard::AnimationDuration + 0.05);
    auto view = screen->memeTextView();
    view->insertText("so much meme");
    EXPECT_EQ(screen->bottomText(), "SO MUCH MEME");
    view->keyboardToolbar()->topButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    EXPECT_EQ(view->text(), "");
    EXPECT_EQ(screen->bottomText(), "SO MUCH MEME");
    view->keyboardToolbar()->bottomButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
    EXPECT_EQ(view->text(), "SO MUCH MEME");
    EXPECT_EQ(processor()->bottomTextString(), "LONG PRESS TO EDIT") << "typing reaches no caption";
    confirm();
    EXPECT_EQ(processor()->topTextString(), "");
    EXPECT_EQ(processor()->bottomTextString(), "SO MUCH MEME");
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());

    // Opening again shows the caption itself; confirming it unchanged records nothing.
    screen->bottomTextSelected();
    advance(pf::Keyboard::AnimationDuration + 0.05);
    EXPECT_EQ(view->text(), "SO MUCH MEME");
    confirm();
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(screen->undone.size(), 1u);
    EXPECT_EQ(processor()->topTextString(), "LONG PRESS TO EDIT");
    EXPECT_EQ(processor()->bottomTextString(), "LONG PRESS TO EDIT");
    EXPECT_THROW(screen->textViewDidChange(*pf::TextView::make()), MVInvalidArgumentException);
}

// The feature model, read by Python's plistlib beside our reader: the processor class, the two
// editor items (their keys give the handlers "topTextSelected" and "bottomTextSelected") and the
// two size sliders on the height factors; it names no image.
TEST(QVMemeFeatureModelTest, ItemsOpenTheEditorAndSlidersSizeTheCaptions) {
    QVObjectsFeaturesRegisterClasses();
    const auto path = pf::Bundle::main().pathForResource("QVMemeFeatureModel", "plist");
    ASSERT_TRUE(path);
    auto feature = QVFeature::loadFeatureFromPlist(*path);
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();
    EXPECT_EQ((*feature)->featureProcessorClassName(), std::optional<std::string>("QVMemeProcessor"));

    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("meme_model");
    const std::string stem = (scratch.path() / "meme_model").string();
    const std::string script = stem + ".py", out = stem + ".out";
    std::ofstream(script) << "import plistlib, sys, os\n"
                             "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
                             "assert m['key'] == 'QVMemeFeatureModel'\n"
                             "assert m['featureProcessorClass'] == 'QVMemeProcessor'\n"
                             "assert m['hasUndoFunctionality']\n"
                             "def images(o):\n"
                             "    if isinstance(o, dict):\n"
                             "        return [v for k, v in o.items() if k == 'imageName'] + sum((images(v) for v in o.values()), [])\n"
                             "    if isinstance(o, list):\n"
                             "        return sum((images(v) for v in o), [])\n"
                             "    return []\n"
                             "missing = [n for n in images(m) if n not in sys.argv[2].split(',') and not os.path.exists(os.path.join(os.path.dirname(sys.argv[1]), n + '.png'))]\n"
                             "assert missing == [], missing\n"
                             "items = {i['key']: i for c in m['categories'] for i in c.get('items', [])}\n"
                             "print(items['topText']['type'], items['bottomText']['type'])\n"
                             "print(items['Top Size']['targetObjectValueKeyPath'], items['Bottom Size']['targetObjectValueKeyPath'])\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " " + qvtest::drawnIconNames() + " > " + out + " 2>&1").c_str()), 0);
    std::ifstream result(out);
    std::string kinds, sliders;
    std::getline(result, kinds);
    std::getline(result, sliders);
    EXPECT_EQ(kinds, "QVFeatureItem QVFeatureItem");
    EXPECT_EQ(sliders, "memeTopTextHeightFactor memeBottomTextHeightFactor");
}
