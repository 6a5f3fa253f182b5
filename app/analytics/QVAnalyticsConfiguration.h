#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/foundation/Result.h"

// The reporting services' configuration, read from the bundle's "QVAnalyticsConfiguration.json":
// the cloud regions and identity pool, the web-analytics tracking identifier, the attribution
// service's token, environment and log level, the install-attribution developer key, the store
// item and the in-memory log's size. These values are handed to the services and written nowhere.
struct QVAnalyticsConfiguration {
    static constexpr const char* Resource = "QVAnalyticsConfiguration";

    std::string identityPoolRegion;
    std::string identityPoolIdentifier;
    std::string eventStreamRegion;
    std::string webAnalyticsTrackingIdentifier;
    std::string attributionAppToken;
    std::string attributionEnvironment;
    int attributionLogLevel = 0;
    std::string installAttributionDeveloperKey;
    std::uint64_t storeItemIdentifier = 0;
    std::uint64_t memoryLogSize = 0;

    // The configuration of the main bundle; an error naming the file and the field when the file
    // is missing, is not JSON, or lacks a field or has one of the wrong kind.
    static pf::Result<QVAnalyticsConfiguration> load();
    static pf::Result<QVAnalyticsConfiguration> loadFromFile(const std::filesystem::path& path);
};
