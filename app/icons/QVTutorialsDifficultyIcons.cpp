/*
 * Keeps the outlines and colours of three mountain icons and offers them as one drawing module. A
 * table pairs an icon's name with its layers, which combine an outline, a gradient and an alpha.
 * The module receives pointers into that table, so both are function-local statics, built on first
 * use and kept until exit.
 */
#include "app/icons/QVTutorialsDifficultyIcons.h"

#include <string>
#include <utility>
#include <vector>

#include "app/icons/QVIconArtwork.h"
#include "app/icons/QVPaintCodeModule.h"

namespace {

using namespace QVIconShorthand;

// Each mountain's gradient runs from its bottom colour on the base line to its top colour at its peak.
const pf::Color kSmallBottom = rgba(0.231, 0.784, 0.839);
const pf::Color kSmallTop = rgba(0.271, 0.831, 0.741);
const pf::Color kMiddleBottom = rgba(0.204, 0.506, 0.749);
const pf::Color kMiddleTop = rgba(0.204, 0.635, 0.761);
const pf::Color kBigBottom = rgba(0.306, 0.388, 0.788);
const pf::Color kBigTop = rgba(0.212, 0.455, 0.761);
// The mountains back to front; Medium and Advanced share their points, Easy has its own.

constexpr std::string_view kSharedBig = "M 0.59 0.2 L 0.45147 0.46813 L 0.62293 0.8 L 0.9 0.8 L 0.59 0.2 Z";
constexpr std::string_view kEasyBig = "M 0.58991 0.2 L 0.45133 0.46813 L 0.62285 0.8 L 0.9 0.8 L 0.58991 0.2 Z";
// The big outline is cut along this triangle's right edge: at y 0.46813 that edge is at x 0.4515,
// and both reach the base at 0.62293. The big mountain therefore stops where this one starts;
// change the two together.
constexpr std::string_view kSharedMiddle = "M 0.4007 0.3699 L 0.17847 0.8 L 0.62293 0.8 L 0.4007 0.3699 Z";
constexpr std::string_view kEasyMiddle = "M 0.4005 0.37 L 0.17833 0.8 L 0.62267 0.8 L 0.4005 0.37 Z";
// Overlaps the middle mountain, on the base line from x 0.17847 to 0.36667, so it has to come last
// in a layer list.
constexpr std::string_view kSharedSmall = "M 0.23333 0.54063 L 0.36667 0.8 L 0.1 0.8 L 0.23333 0.54063 Z";
constexpr std::string_view kEasySmall = "M 0.23333 0.54067 L 0.36667 0.8 L 0.1 0.8 L 0.23333 0.54067 Z";

// The artwork of every icon, in the class's order.
const std::vector<NamedArtwork>& difficultyArtworks() {
    static const std::vector<NamedArtwork> table = {
        {"TutorialDifficultyIconMedium",
         {P(kSharedBig).gradient(kBigBottom.withAlpha(0.25), kBigTop.withAlpha(0.25)),
          P(kSharedMiddle).gradient(kMiddleBottom.withAlpha(1), kMiddleTop.withAlpha(1)),
          P(kSharedSmall).gradient(kSmallBottom.withAlpha(1), kSmallTop.withAlpha(1))}},
        {"TutorialDifficultyIconAdvanced",
         {P(kSharedBig).gradient(kBigBottom.withAlpha(1), kBigTop.withAlpha(1)),
          P(kSharedMiddle).gradient(kMiddleBottom.withAlpha(1), kMiddleTop.withAlpha(1)),
          P(kSharedSmall).gradient(kSmallBottom.withAlpha(1), kSmallTop.withAlpha(1))}},
        {"TutorialDifficultyIconEasy",
         {P(kEasyBig).gradient(kBigBottom.withAlpha(0.25), kBigTop.withAlpha(0.25)),
          P(kEasyMiddle).gradient(kMiddleBottom.withAlpha(0.25), kMiddleTop.withAlpha(0.25)),
          P(kEasySmall).gradient(kSmallBottom.withAlpha(1), kSmallTop.withAlpha(1))}},
    };
    return table;
}

}  // namespace

const QVPaintCodeModule& QVTutorialsDifficultyIcons::paintCodeModule() {
    // The table is completed while this initializer runs, so it is destroyed after the module that
    // points into it.
    static const QVPaintCodeModule module = [] {
        std::vector<std::pair<std::string, const QVIconArtwork*>> icons;
        // The loop must take entries by reference: a copy's address would dangle after its turn.
        for (const NamedArtwork& entry : difficultyArtworks()) icons.emplace_back(entry.name, &entry.artwork);
        return QVPaintCodeModule("QVTutorialsDifficultyIcons", QVPaintCodeModule::Signature::Frame, std::move(icons));
    }();
    return module;
}
