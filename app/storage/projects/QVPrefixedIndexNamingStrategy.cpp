/*
 * Makes preset keys out of a text prefix and a number. The prefix is given to the constructor or
 * built by strategyForFeature, which shortens the feature's name with featureShortName and puts
 * the optional texts around it. The number is found by testing candidates against the collection,
 * so nothing is remembered between calls and a key that became free can be given out again.
 */
#include "app/storage/projects/QVPrefixedIndexNamingStrategy.h"

#include "MVKit/MVAssert.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/foundation/localization/QVLocalizationTables.h"

QVPrefixedIndexNamingStrategy QVPrefixedIndexNamingStrategy::strategyForFeature(
    std::string_view featureName, const std::optional<std::string>& prefix, const std::optional<std::string>& suffix) {
    return QVPrefixedIndexNamingStrategy(prefix.value_or("") + featureShortName(featureName) + suffix.value_or(""));
}

// Five items and the prefix AD give AD5, or AD6 if an item already has AD5. A collection of n
// items can block at most n candidates, so the loop ends.
std::string QVPrefixedIndexNamingStrategy::nameForNewPresetInCollection(
    const QVFeatureItemCollection& collection) const {
    for (std::size_t number = collection.items().size();; ++number) {
        std::string candidate = prefix_ + std::to_string(number);
        if (!isPresetNameTakenInCollection(candidate, collection)) return candidate;
    }
}

bool QVPrefixedIndexNamingStrategy::isPresetNameTakenInCollection(std::string_view name,
                                                                  const QVFeatureItemCollection& collection) {
    for (const auto& item : collection.items())
        if (item->key() == name) return true;
    return false;
}

namespace {
// Letters are ASCII letters and every byte of a multi-byte UTF-8 character (names of features are
// words of the user's language).
bool qvNamingIsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}
// The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. substr stops at
// the end of the word, so a character cut short yields the bytes there are.
std::string qvNamingFirstCharacter(const std::string& word) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(word[0]);
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    return word.substr(0, length);
}
}  // namespace

std::vector<std::string> QVPrefixedIndexNamingStrategy::featureTitleWords(std::string_view featureName) {
    std::vector<std::string> words;
    std::string current;
    for (char c : featureName) {
        if (qvNamingIsLetter(static_cast<unsigned char>(c))) {
            current += c;
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before the next word
            // is gathered.
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::string QVPrefixedIndexNamingStrategy::featureNameInitials(const std::vector<std::string>& words) {
    std::string initials;
    for (const auto& word : words)
        if (!word.empty()) initials += qvNamingFirstCharacter(word);
    return initials;
}

std::string QVPrefixedIndexNamingStrategy::featureShortName(std::string_view featureName) {
    MVParameterAssert(!featureName.empty());
    const auto words = featureTitleWords(featureName);
    // Below two words the whole name is used, not the word found: "3D" has the single word "D" but
    // gives "3D".
    if (words.size() < 2) {
        // The first two characters, not bytes.
        std::string name(featureName);
        std::string first = qvNamingFirstCharacter(name);
        std::string two = first;
        if (name.size() > first.size()) two += qvNamingFirstCharacter(name.substr(first.size()));
        return qv_uppercaseStringWithLocale(two);
    }
    return qv_uppercaseStringWithLocale(featureNameInitials(words));
}
