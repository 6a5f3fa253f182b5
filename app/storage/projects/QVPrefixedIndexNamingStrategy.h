#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/storage/projects/QVPresetNamingStrategy.h"

// Preset keys made of a prefix and a running number ("AD5"): the number starts at the
// collection's item count and goes up until no item has the key.
class QVPrefixedIndexNamingStrategy : public QVPresetNamingStrategy {
public:
    explicit QVPrefixedIndexNamingStrategy(std::string prefix) : prefix_(std::move(prefix)) {}

    // The prefix is `prefix`, the feature's short name and `suffix`, in that order.
    static QVPrefixedIndexNamingStrategy strategyForFeature(std::string_view featureName,
                                                            const std::optional<std::string>& prefix,
                                                            const std::optional<std::string>& suffix);

    const std::string& prefix() const { return prefix_; }

    std::string nameForNewPresetInCollection(const QVFeatureItemCollection& collection) const override;
    static bool isPresetNameTakenInCollection(std::string_view name, const QVFeatureItemCollection& collection);

    // Two letters of a one-word name, else the initials of its words, upper-cased: "Adjust" AD,
    // "Tilt Shift" TS, "B&W" BW. An empty name fails a parameter assertion.
    static std::string featureShortName(std::string_view featureName);
    // The name split at every character that is not a letter, empty pieces dropped.
    static std::vector<std::string> featureTitleWords(std::string_view featureName);
    static std::string featureNameInitials(const std::vector<std::string>& words);

private:
    std::string prefix_;
};
