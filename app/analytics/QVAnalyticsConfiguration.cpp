/*
 * Reads the analytics settings from a JSON dictionary into a struct, all or nothing. load() finds
 * the bundled resource and leaves the rest to loadFromFile(), which fetches each field through one
 * of two checking lambdas. These share the variable missing, so reading goes on after a bad field
 * and a single test at the end decides between the struct and an error.
 */
#include "app/analytics/QVAnalyticsConfiguration.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"

namespace {

pf::Error configurationError(const std::string& message) {
    return pf::Error("QVAnalytics", 2, message);
}

}  // namespace

pf::Result<QVAnalyticsConfiguration> QVAnalyticsConfiguration::load() {
    auto path = pf::Bundle::main().pathForResource(Resource, "json");
    if (!path) return configurationError(std::string("The analytics configuration ") + Resource + ".json is missing.");
    return loadFromFile(*path);
}

pf::Result<QVAnalyticsConfiguration> QVAnalyticsConfiguration::loadFromFile(const std::filesystem::path& path) {
    auto json = pf::Json::readFile(path);
    // A read or parse failure is passed on as it came; the errors made here all carry the same
    // domain and code and differ only in their message.
    if (!json) return json.error();
    const pf::Dictionary* fields = json->asDictionary();
    if (!fields) return configurationError("The analytics configuration " + path.string() + " is not a dictionary.");
    std::string missing;
    // An empty string counts as missing. Only the first bad key is kept, so the error names the
    // earliest one in reading order.
    const auto text = [&](const char* key) -> std::string {
        const pf::Value* field = fields->find(pf::Value(key));
        if (!field || !field->isString() || field->string().empty()) {
            if (missing.empty()) missing = key;
            return {};
        }
        return field->string();
    };
    const auto count = [&](const char* key) -> std::uint64_t {
        const pf::Value* field = fields->find(pf::Value(key));
        // Booleans are refused explicitly, so that true cannot pass for a count of 1; negative
        // numbers are refused before the unsigned read.
        if (!field || !field->isInteger() || field->type() == pf::Value::Type::Bool || field->intValue() < 0) {
            if (missing.empty()) missing = key;
            return 0;
        }
        return field->uintValue();
    };
    QVAnalyticsConfiguration c;
    c.identityPoolRegion = text("identityPoolRegion");
    c.identityPoolIdentifier = text("identityPoolIdentifier");
    c.eventStreamRegion = text("eventStreamRegion");
    c.webAnalyticsTrackingIdentifier = text("webAnalyticsTrackingIdentifier");
    c.attributionAppToken = text("attributionAppToken");
    c.attributionEnvironment = text("attributionEnvironment");
    c.attributionLogLevel = static_cast<int>(count("attributionLogLevel"));
    c.installAttributionDeveloperKey = text("installAttributionDeveloperKey");
    c.storeItemIdentifier = count("storeItemIdentifier");
    c.memoryLogSize = count("memoryLogSize");
    if (!missing.empty())
        return configurationError("The analytics configuration " + path.string() + " has no valid \"" + missing + "\".");
    return c;
}
