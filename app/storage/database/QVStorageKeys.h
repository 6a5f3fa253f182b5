#pragma once

#include <string>

// Every key under which the application stores something is spelled here and nowhere else. Keys
// are dot-separated paths so that a family shares a prefix that keysWithPrefix finds; variable
// segments are inserted as given.
std::string qv_commonPrefixForUserPresetCollections();
// Raises (invalid argument) for an empty collection name ("Invalid collection name: %@"), then for
// an empty feature name ("Invalid feature name: %@"). The feature comes first in the key.
std::string qv_keyForUserPresetCollection(const std::string& collectionName, const std::string& featureName);
std::string qv_commonPrefixForCustomPresetIntensities();
std::string qv_keyForCustomPresetIntensitiesOfCollection(const std::string& collectionName,
                                                         const std::string& featureName);
std::string qv_keyForUserID();
std::string qv_keyForPushID();
std::string qv_keyForParseInstallationData();
std::string qv_keyForProjectWithIdentifier(const std::string& identifier);
std::string qv_keyForProjectRefCountWithIdentifier(const std::string& identifier);
std::string qv_keyForProjectCollectionWithKey(const std::string& collectionKey);
std::string qv_keyForKeyProjects();
std::string qv_keyForHelpDrawer();
std::string qv_keyForHelpDrawerTimeOfLastDisplayedAlert();
std::string qv_keyForQuarvelSettings();
std::string qv_keyForToolTipWithKey(const std::string& toolTipKey);
std::string qv_keyPrefixForToolTips();
std::string qv_keyForIntroScreen();
std::string qv_keyForPrefetchedHelpResources();
std::string qv_keyForPrefetchedHelpResourcesOfDocuments();
std::string qv_keyForRating();
std::string qv_keyForUnsavedProjectsIntroMessage();
std::string qv_keyForUnsavedProjectsReminderMessage();
// Where the store set aside at launch was moved to, until the user has been told.
std::string qv_keyForSetAsideStoreNotice();
std::string qv_keyForRemoteResourcesStorage();
std::string qv_keyForBootstrapSeenTutorialsKeys();
std::string qv_keyForSeenTutorialsKeys();
std::string qv_keyForPushNotificationRegisterationAsked();
std::string qv_keyForPushNotificationRegisterationAllowed();
