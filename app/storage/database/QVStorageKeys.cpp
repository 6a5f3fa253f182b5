/*
 * Builds the key strings from fixed literals, some with a caller's segment inserted. Values are
 * looked up by these exact strings, so altering a literal, even its case, leaves values stored
 * under the old spelling unreachable. The preset keys go through one helper that rejects empty
 * names; the other builders insert their segment unchecked.
 */
#include "app/storage/database/QVStorageKeys.h"

#include "MVKit/MVAssert.h"

namespace {
// The collection name is checked first, so it is the one reported when both are empty. For the
// feature "Focus" and the collection "Mine", the user collection key is
// "Presets.UserCollections.Focus.Mine", so the collections of one feature share a prefix.
std::string presetKey(const std::string& prefix, const std::string& collectionName, const std::string& featureName) {
    MVParameterAssert(!collectionName.empty(), "Invalid collection name: %s", collectionName.c_str());
    MVParameterAssert(!featureName.empty(), "Invalid feature name: %s", featureName.c_str());
    return prefix + "." + featureName + "." + collectionName;
}
}  // namespace

std::string qv_commonPrefixForUserPresetCollections() {
    return "Presets.UserCollections";
}
std::string qv_keyForUserPresetCollection(const std::string& collectionName, const std::string& featureName) {
    return presetKey(qv_commonPrefixForUserPresetCollections(), collectionName, featureName);
}
std::string qv_commonPrefixForCustomPresetIntensities() {
    return "Presets.Intensities";
}
std::string qv_keyForCustomPresetIntensitiesOfCollection(const std::string& collectionName,
                                                         const std::string& featureName) {
    return presetKey(qv_commonPrefixForCustomPresetIntensities(), collectionName, featureName);
}
std::string qv_keyForUserID() {
    return "Analytics.UserID";
}
std::string qv_keyForPushID() {
    return "Analytics.PushID";
}
std::string qv_keyForParseInstallationData() {
    return "Analytics.ParseInstallationData";
}
// Identifier "42" gives "Projects.Data.42.Project", next to "Projects.Data.42.RefCount" from the
// function below. Listing by "Projects.Data." therefore returns both kinds, and a caller has to
// tell them apart by the ending.
std::string qv_keyForProjectWithIdentifier(const std::string& identifier) {
    return "Projects.Data." + identifier + ".Project";
}
std::string qv_keyForProjectRefCountWithIdentifier(const std::string& identifier) {
    return "Projects.Data." + identifier + ".RefCount";
}
std::string qv_keyForProjectCollectionWithKey(const std::string& collectionKey) {
    return "Projects.Collections." + collectionKey;
}
std::string qv_keyForKeyProjects() {
    return "Projects.KeyProjects";
}
// This key is also the beginning of the alert time key below, so a prefix listing with it finds
// both.
std::string qv_keyForHelpDrawer() {
    return "HelpDrawer";
}
std::string qv_keyForHelpDrawerTimeOfLastDisplayedAlert() {
    return "HelpDrawer.TimeOfLastDisplayedAlert";
}
std::string qv_keyForQuarvelSettings() {
    return "Quarvel.Settings";
}
std::string qv_keyForToolTipWithKey(const std::string& toolTipKey) {
    return qv_keyPrefixForToolTips() + "." + toolTipKey;
}
// Has no trailing dot; the key builder above adds it, giving "ToolTips.crop" for "crop".
std::string qv_keyPrefixForToolTips() {
    return "ToolTips";
}
std::string qv_keyForIntroScreen() {
    return "IntroScreen";
}
std::string qv_keyForPrefetchedHelpResources() {
    return "PrefetchedHelpResources";
}
// Begins with the whole of the previous key, so the two are distinct only in exact lookups, not in
// a prefix listing.
std::string qv_keyForPrefetchedHelpResourcesOfDocuments() {
    return "PrefetchedHelpResourcesOfDocuments";
}
std::string qv_keyForRating() {
    return "Rating";
}
std::string qv_keyForUnsavedProjectsIntroMessage() {
    return "Projects.Messages.Intro";
}
std::string qv_keyForUnsavedProjectsReminderMessage() {
    return "Projects.Messages.Reminder";
}
std::string qv_keyForSetAsideStoreNotice() {
    return "Quarvel.Messages.SetAsideStore";
}
std::string qv_keyForRemoteResourcesStorage() {
    return "RemoteResources.LocalStorage";
}
std::string qv_keyForBootstrapSeenTutorialsKeys() {
    return "bootstrapSeenTutorialsKeys";
}
std::string qv_keyForSeenTutorialsKeys() {
    return "seenTutorialsKeys";
}
std::string qv_keyForPushNotificationRegisterationAsked() {
    return "pushNotificationRegisterationAsked";
}
std::string qv_keyForPushNotificationRegisterationAllowed() {
    return "pushNotificationRegisterationAllowed";
}
