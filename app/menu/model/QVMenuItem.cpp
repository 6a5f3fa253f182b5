/*
 * Gives a menu row its screen-dependent defaults and its key path, and decides which class a
 * dictionary of a menu file is read as. The constructor fills in colours, text size and height
 * first, so values read from the file later replace them. The description registers the computed
 * key path, the converters for colours and font, and the class chooser, which turns a bad type
 * into an error.
 */
#include "app/menu/model/QVMenuItem.h"

#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVTransformers.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/model/QVMenuSection.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"

// Picks the entry whose key height is nearest to the main screen's. A height of 844 is 108 from
// 736 and 180 from 1024, so it takes the phone value; without a screen the height counts as 0,
// with the same outcome.
double qv_menuValueForScreen(double phone, double pad1024, double pad1366) {
    auto screen = pf::Screen::mainScreen();
    const double height = screen ? screen->boundsSize().height : 0;
    const double keys[] = {736, 1024, 1366};
    const double values[] = {phone, pad1024, pad1366};
    std::size_t best = 0;
    // The strict comparison leaves a tie with the smaller screen: 880 is 144 from both 736 and
    // 1024 and keeps the phone value.
    for (std::size_t i = 1; i < 3; ++i)
        if (std::abs(keys[i] - height) < std::abs(keys[best] - height)) best = i;
    return values[best];
}

double qv_menuItemDefaultFontSize() {
    double pad1024 = 18;
    // The split-screen mode affects only the 1024-point entry, which stays 18 without a key
    // window.
    if (auto window = qv_keyWindow()) {
        pf::Dictionary table;
        table.set(qv_boxed(QVSplitScreenMode(QVSplitScreenModeLandscape50Percent)), pf::Value(18.0));
        table.set(qv_boxed(QVSplitScreenMode(QVSplitScreenModePortrait40Percent)), pf::Value(17.0));
        pad1024 = qv_floatForSplitScreenMode(*window, table);
    }
    return qv_menuValueForScreen(16, pad1024, 19);
}

double qv_menuOnePixel() {
    auto screen = pf::Screen::mainScreen();
    // A missing screen or a scale of 0 counts as 1, which keeps the division defined; a scale of 2
    // gives 0.5.
    const double scale = screen && screen->scale() > 0 ? screen->scale() : 1;
    return 1 / scale;
}

std::string qv_menuLocalizedString(std::string_view key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    if (auto localized = tables->menusTable()->localizedString(key)) return *localized;
    return std::string(key);
}

QVMenuItem::QVMenuItem() {
    setBackgroundColor(qv_quarvelMenuItemBackgroundColor());
    setForegroundColor(qv_inactiveColor());
    setFontSize(qv_menuItemDefaultFontSize());
    setHeight(qv_menuValueForScreen(44, 50, 55));
}

// Computed on each call from the weak parent link: key "volume" in a section with path "audio"
// gives "audio.volume", and a row with neither section nor key gives an empty string.
std::string QVMenuItem::keyPath() const {
    auto section = parentSection();
    if (!section) return key().value_or("");
    std::string path = section->keyPath();
    if (!key()) return path;
    return path + "." + *key();
}

std::string QVMenuItem::cellClassName() const {
    MVMethodNotImplemented();
}

pf::Result<const pf::Class*> QVMenuItem::classForParsingJSONDictionary(const pf::Class& expected,
                                                                       const pf::Dictionary& json) {
    const pf::Value& type = json.get(pf::Value("type"));
    if (type.isNil()) return &expected;
    const std::string* name = type.asString();
    const pf::Class* found = name ? pf::ClassRegistry::find(*name) : nullptr;
    // A type that is not a string leaves the class null, so it ends in the same error as an
    // unregistered name.
    if (found && found->isSubclassOf(expected)) return found;
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                            "Given object class " + (found ? found->name() : std::string("(null)")) + " (type: " +
                                (name ? *name : type.description()) + "), must be a subclass of " + expected.name());
}

void QVMenuItem::describe(pf::ClassDescription<QVMenuItem>& d) {
    d.property("keyPath", [](const QVMenuItem& item) { return item.keyPath(); });
    d.jsonTransformer("backgroundColor", QVValueTransformers::qv_transformerForUIColor());
    d.jsonTransformer("foregroundColor", QVValueTransformers::qv_transformerForUIColor());
    d.jsonTransformer("font", MVTransformers::MVEnumTransformerForClass<QVQuarvelMenuFont>());
    d.jsonClassChooser([](const pf::Class& receiver, const pf::Dictionary& json) {
        return classForParsingJSONDictionary(receiver, json);
    });
}
