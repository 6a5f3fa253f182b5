// The words a user follows name what is on the screen: every name in a help text, a tool tip or a
// tutorial slide (a capitalised word or run of them, or "the X section" of the features pane) is
// the title of a pane section, a feature, a toolbar category or an item a user can see. A help
// text of one feature names that feature's own items; shared texts name anything that exists.
// Every control a text tells the user to use (the question mark, the check mark, the cross, the
// title, the Quarvel button, ...) is one the bars of its screen show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/foundation/localization/QVStringsFile.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/pane/QVMainMenuDataSource.h"
#include "app/shell/pane/QVMainMenuModel.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVTextsNameWhatExistsTest_ {

using Names = std::set<std::string>;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Words that begin a sentence or a clause in these texts without naming anything.
const Names& ordinaryStarters() {
    static const Names words = {"a",     "an",   "areas", "choose", "drag",  "each",  "every", "for",   "frozen",
                                "hold",  "it",   "long",  "open",   "paint", "pick",  "place", "press", "pull",
                                "push",  "short", "start", "tap",   "the",   "this",  "to",    "under", "use",
                                "when",  "while", "with",  "without", "you", "zoom"};
    return words;
}

// The names a text uses: runs of capitalised words, split at punctuation. A run that opens a
// sentence or clause loses an ordinary first word ("Choose Free" names Free) unless the whole
// run is a known name ("Push Left").
std::vector<std::string> namesIn(std::string text, const Names& known) {
    text = std::regex_replace(text, std::regex("</?b>"), "");
    std::vector<std::string> names;
    static const std::regex clause(R"([^.!?:;,()]+)");
    static const std::regex word(R"([A-Za-z][A-Za-z0-9'&-]*|&)");
    for (std::sregex_iterator c(text.begin(), text.end(), clause), end; c != end; ++c) {
        const std::string part = c->str();
        std::vector<std::string> words;
        for (std::sregex_iterator w(part.begin(), part.end(), word); w != end; ++w) words.push_back(w->str());
        bool first = true;
        for (std::size_t i = 0; i < words.size();) {
            const bool capital = std::isupper(static_cast<unsigned char>(words[i][0]));
            if (!capital) {
                ++i;
                first = false;
                continue;
            }
            std::vector<std::string> run;
            while (i < words.size() &&
                   (std::isupper(static_cast<unsigned char>(words[i][0])) || (words[i] == "&" && !run.empty())))
                run.push_back(words[i++]);
            auto joined = [](auto from, auto to) {
                std::string s;
                for (auto it = from; it != to; ++it) s += (s.empty() ? "" : " ") + *it;
                return s;
            };
            std::string name = joined(run.begin(), run.end());
            if (first && !known.count(lower(name)) && ordinaryStarters().count(lower(run.front())))
                name = joined(run.begin() + 1, run.end());
            if (!name.empty()) names.push_back(name);
            first = false;
        }
    }
    // "the Tone section of the features pane": a section, category or tab by its name.
    static const std::regex section(R"(the ([A-Za-z&]+) (section|category|tab))");
    for (std::sregex_iterator m(text.begin(), text.end(), section), end; m != end; ++m) names.push_back((*m)[1]);
    return names;
}

void collectTitles(const QVFeatureItemPtr& item, Names& into) {
    if (!item) return;
    into.insert(lower(item->localizedTitle()));
    if (auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(item))
        for (const auto& child : collection->items()) collectTitles(child, into);
}

// What the application shows by name: the pane's sections and features, the main screen's
// categories and tiles, each feature's categories and items, and the bars' buttons.
struct Vocabulary {
    Names shared;                        // names every text may use
    std::map<std::string, Names> ofFeature;  // a feature's own names, by its short name
    Names everything;
};

Vocabulary shippedVocabulary() {
    Vocabulary v;
    v.shared = {"compare", "undo", "redo", "q", "quarvel", "start editing"};
    QVMainMenuDataSource pane;
    EXPECT_TRUE(pane.model());
    if (pane.model())
        for (const auto& category : pane.model()->categories()) {
            if (category->title()) v.shared.insert(lower(*category->title()));
            for (const auto& feature : category->features())
                if (feature->title()) v.shared.insert(lower(*feature->title()));
        }
    auto main = QVFeature::loadFeatureNamed("QVMainFeature");
    EXPECT_TRUE(main.ok());
    if (main.ok())
        for (const auto& category : (*main)->categories()) collectTitles(category, v.shared);
    v.everything = v.shared;
    for (const auto& type : QVFeatureType::fields()) {
        auto model = QVFeature::loadFeatureNamed(*type.modelPlistName());
        EXPECT_TRUE(model.ok()) << *type.modelPlistName();
        if (!model.ok()) continue;
        Names& own = v.ofFeature[*type.shortName()];
        for (const auto& category : (*model)->categories()) collectTitles(category, own);
        v.everything.insert(own.begin(), own.end());
    }
    return v;
}

struct Text {
    std::string where, text;
    std::optional<std::string> feature;  // a feature's own help text
};

// The names of a text that the application does not show.
std::vector<std::string> unknownNames(const Text& t, const Vocabulary& v) {
    Names allowed = v.everything;
    if (t.feature) {
        allowed = v.shared;
        if (auto own = v.ofFeature.find(*t.feature); own != v.ofFeature.end()) allowed.insert(own->second.begin(), own->second.end());
    }
    std::vector<std::string> unknown;
    for (const auto& name : namesIn(t.text, allowed))
        if (!allowed.count(lower(name))) unknown.push_back(name);
    return unknown;
}

std::vector<Text> shippedTexts() {
    std::vector<Text> texts;
    const auto lproj = pf::Bundle::main().path() / "en.lproj";
    auto help = QVStringsFile::readFile(lproj / "LocalizableHelp.strings");
    EXPECT_TRUE(help.ok());
    if (help.ok())
        for (const auto& [key, value] : *help) {
            // Headings title a part of a document; its texts name the tools.
            if (key.ends_with(".Title") || key.find('.') == std::string::npos) continue;
            static const std::regex own(R"(^Help([A-Za-z]+)\.)");
            std::smatch m;
            std::optional<std::string> feature;
            if (std::regex_search(key, m, own)) feature = m[1].str();
            texts.push_back({key, value, feature});
        }
    auto tips = QVStringsFile::readFile(lproj / "LocalizableToolTips.strings");
    EXPECT_TRUE(tips.ok());
    if (tips.ok())
        for (const auto& [key, value] : *tips)
            if (key.starts_with("ToolTip.")) texts.push_back({key, value, std::nullopt});
    auto tutorials = pf::Json::readFile(pf::Bundle::main().path() / "tutorials" / "v1.2.8" / "tutorials-en.json");
    EXPECT_TRUE(tutorials.ok());
    if (tutorials.ok())
        for (const auto& tutorial : *(*tutorials)["tutorials"].asArray())
            for (const auto& slide : *tutorial["slides"].asArray())
                texts.push_back({*tutorial["key"].asString() + "." + *slide["key"].asString(),
                                 *slide["text"].asString(), std::nullopt});
    return texts;
}

// The screens a text speaks of: a feature's help and the tips shown in features, the feature
// screen; the main screen's tips, the main screen; a tutorial slide, either.
enum ScreenSet : unsigned { kMainScreen = 1, kFeatureScreen = 2 };
unsigned screensOf(const Text& t) {
    if (t.where.starts_with("ToolTip.Main.")) return kMainScreen;
    if (t.where.starts_with("ToolTip.") || t.where.starts_with("Help")) return kFeatureScreen;
    return kMainScreen | kFeatureScreen;
}

// The controls a text may tell the user to use, by the words that name them (in the text in
// lower case, its bold tags taken out).
struct Control {
    std::string name;
    std::regex words;
};
const std::vector<Control>& namedControls() {
    static const std::vector<Control> controls = {
        {"question mark", std::regex(R"(question mark|(^|\s)\?([\s,.;:)]|$))")},
        {"check mark", std::regex(R"(check ?mark|\btick\b|✓|✔)")},
        {"cross", std::regex(R"(\bcross\b|✕|✖)")},
        {"title", std::regex(R"(\btitle\b|feature's name)")},
        {"arrow", std::regex(R"(\barrow\b)")},
        {"top bar", std::regex(R"(\btop bar\b)")},
        {"Quarvel button", std::regex(R"(quarvel button|(^|\s)q([\s,.;:)]|$))")},
    };
    return controls;
}

std::vector<std::string> controlsNamedIn(const std::string& text) {
    const std::string plain = lower(std::regex_replace(text, std::regex("</?b>"), ""));
    std::vector<std::string> named;
    for (const auto& control : namedControls())
        if (std::regex_search(plain, control.words)) named.push_back(control.name);
    return named;
}

// Whether the view shows on the screen: in the window, drawn (not hidden, not transparent, up to
// the window) and with room in it.
bool shows(const pf::View& view) {
    if (!view.window()) return false;
    for (const pf::View* v = &view; v; v = v->superview().get())
        if (v->isHidden() || v->alpha() <= 0.01) return false;
    const pf::Rect inWindow = view.convertRectToView(view.bounds(), nullptr);
    return inWindow.width() >= 1 && inWindow.height() >= 1 && inWindow.intersects(view.window()->bounds());
}

// Views of a bar that show the text (a label's, a button's title).
bool showsText(const pf::View& root, const std::string& text) {
    if (const auto* label = dynamic_cast<const pf::Label*>(&root); label && label->text() == text && shows(root))
        return true;
    if (const auto* button = dynamic_cast<const pf::Button*>(&root);
        button && button->currentTitle() == std::optional<std::string>(text) && shows(root))
        return true;
    for (const auto& sub : root.subviews())
        if (showsText(*sub, text)) return true;
    return false;
}

// The top bars as the screens show them, and where each of the controls is on them.
struct Bars {
    std::shared_ptr<QVMainTopBarView> main;
    std::shared_ptr<QVFeatureTopBarView> feature;

    bool showsControl(const std::string& control, unsigned screens) const {
        auto onMain = [&](auto&& found) { return (screens & kMainScreen) && found(*main); };
        auto onFeature = [&](auto&& found) { return (screens & kFeatureScreen) && found(*feature); };
        auto image = [](const pf::Button& button) { return button.currentImage() != nullptr && shows(button); };
        if (control == "question mark") {
            auto drawn = [](const pf::View& bar) { return showsText(bar, "?"); };
            return onMain(drawn) || onFeature(drawn);
        }
        if (control == "check mark")
            return onFeature([&](const QVFeatureTopBarView& bar) { return image(*bar.acceptButton()); });
        if (control == "cross")
            return onFeature([&](const QVFeatureTopBarView& bar) { return image(*bar.rejectButton()); });
        if (control == "title")
            return onFeature([](const QVFeatureTopBarView& bar) {
                return !bar.featureLabel()->text().empty() && shows(*bar.featureLabel());
            });
        if (control == "arrow")
            return onFeature([](const QVFeatureTopBarView& bar) {
                return bar.arrowImageView()->image() != nullptr && shows(*bar.arrowImageView());
            });
        if (control == "top bar")
            return onMain([](const pf::View& bar) { return shows(bar); }) ||
                   onFeature([](const pf::View& bar) { return shows(bar); });
        if (control == "Quarvel button")
            return onMain([&](const QVMainTopBarView& bar) { return image(*bar.buttons().at(QVMainTopBarButtonProduct)); });
        ADD_FAILURE() << "the bars know no control " << control;
        return false;
    }
};

}  // namespace QVTextsNameWhatExistsTest_
}  // namespace

using namespace QVTextsNameWhatExistsTest_;

class QVTextsNameWhatExistsTest : public ::testing::Test {
protected:
    void SetUp() override { QVAppDelegate::registerClasses(); }
};

// The reading of names, on texts that name things rightly and wrongly.
TEST_F(QVTextsNameWhatExistsTest, NamesAreFoundWhereTextsUseThem) {
    Vocabulary v;
    v.shared = {"image", "clarity", "compare"};
    v.ofFeature["Crop"] = {"free", "rotate", "flip horizontal", "push left"};
    v.everything = {"image", "clarity", "compare", "free", "rotate", "flip horizontal", "push left"};
    struct Case {
        Text text;
        std::vector<std::string> unknown;
    };
    const Case cases[] = {
        {{"tutorial", "Open the Image section of the features pane and tap Clarity.", {}}, {}},
        {{"tutorial", "Open the Tone section of the features pane and tap Clarity.", {}}, {"Tone", "Tone"}},
        {{"help", "Choose Free to shape it, or Rotate; Flip mirrors it.", "Crop"}, {"Flip"}},
        {{"help", "Push Left moves it. Hold <b>Compare</b> to see it.", "Crop"}, {}},
        {{"help", "Clarity sets the strength, Sharpen the edges.", "Crop"}, {"Sharpen"}},
        // A feature's text names its own items only, not another feature's.
        {{"help", "Rotate turns it.", "Clarity"}, {"Rotate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.text);
        EXPECT_EQ(unknownNames(c.text, v), c.unknown);
    }
}

TEST_F(QVTextsNameWhatExistsTest, EveryShippedTextNamesWhatTheApplicationShows) {
    const Vocabulary v = shippedVocabulary();
    ASSERT_EQ(v.ofFeature.size(), QVFeatureType::fields().size());
    const auto texts = shippedTexts();
    ASSERT_GT(texts.size(), 60u);
    for (const auto& t : texts) EXPECT_EQ(unknownNames(t, v), std::vector<std::string>{}) << t.where << ": " << t.text;
}

// The top bars of the two screens in a phone's window, as the screens put them there.
class QVTextsNameShownControlsTest : public qvtest::UITest {
protected:
    void SetUp() override {
        QVAppDelegate::registerClasses();
        window->makeKeyAndVisible();
        bars.main = QVMainTopBarView::make(pf::Rect::make(0, 20, 375, 44));
        window->addSubview(bars.main);
        bars.feature = QVFeatureTopBarView::make("Clarity");
        bars.feature->setFrame(pf::Rect::make(0, 20, 375, 44));
        window->addSubview(bars.feature);
        window->layoutIfNeeded();
        runLoop();
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    Bars bars;
};

// The reading of controls, and the bars' controls as the screens show them.
TEST_F(QVTextsNameShownControlsTest, ControlsAreReadFromTheTextsAndFoundOnTheBars) {
    const struct {
        std::string text;
        std::vector<std::string> named;
    } cases[] = {
        {"Pull the top bar down, or tap <b>?</b>, for help with this feature.", {"question mark", "top bar"}},
        {"Tap the question mark for help.", {"question mark"}},
        {"Why not try it?", {}},
        {"Tap the check mark to keep the edit, or the cross to leave it.", {"check mark", "cross"}},
        {"Tap the feature's <b>title</b> for help.", {"title"}},
        {"Tap <b>Q</b> for your settings.", {"Quarvel button"}},
        {"The Quarvel button at the top left opens tutorials.", {"Quarvel button"}},
        {"Quick edits and equalised skies.", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(controlsNamedIn(c.text), c.named) << c.text;

    for (const char* shown : {"check mark", "cross", "title", "arrow", "top bar"})
        EXPECT_TRUE(bars.showsControl(shown, kFeatureScreen)) << shown << " on the feature screen";
    EXPECT_FALSE(bars.showsControl("Quarvel button", kFeatureScreen));
    EXPECT_TRUE(bars.showsControl("Quarvel button", kMainScreen));
    EXPECT_FALSE(bars.showsControl("cross", kMainScreen));
    // Neither bar draws a question mark; a faded accept button does not show.
    EXPECT_FALSE(bars.showsControl("question mark", kMainScreen | kFeatureScreen));
    bars.feature->setAcceptAlpha(0);
    EXPECT_FALSE(bars.showsControl("check mark", kFeatureScreen));
}

TEST_F(QVTextsNameShownControlsTest, EveryShippedTextNamesControlsItsScreenShows) {
    const auto texts = shippedTexts();
    ASSERT_GT(texts.size(), 60u);
    std::size_t naming = 0;
    for (const auto& t : texts) {
        const auto named = controlsNamedIn(t.text);
        naming += named.empty() ? 0 : 1;
        for (const auto& control : named)
            EXPECT_TRUE(bars.showsControl(control, screensOf(t)))
                << t.where << " names the " << control << ", which its screen does not show: " << t.text;
    }
    EXPECT_GE(naming, 4u) << "the texts that tell the user which control to use are read";
}
