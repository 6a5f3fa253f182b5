#include "app/foundation/modules/QVAnalyticsModule.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/analytics/QVMemoryLogger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"

namespace {

pf::Error qvStorePageError(const std::string& message) {
    return pf::Error("QVAnalytics", 1, message);
}

}  // namespace

pf::Result<pf::StoreProductPage> QVAnalyticsModule::loadStoreProductPage() {
    auto path = pf::Bundle::main().pathForResource(StorePageResource, "json");
    if (!path) return qvStorePageError(std::string("The store page ") + StorePageResource + ".json is missing.");
    auto json = pf::Json::readFile(*path);
    if (!json) return json.error();
    const pf::Value& page = *json;
    const auto text = [&](const char* key) -> std::string {
        const pf::Dictionary* dictionary = page.asDictionary();
        const pf::Value* field = dictionary ? dictionary->find(pf::Value(key)) : nullptr;
        return field && field->isString() ? field->string() : std::string();
    };
    pf::StoreProductPage out;
    out.identifier = text("identifier");
    out.name = text("name");
    out.text = text("text");
    if (out.identifier.empty() || out.name.empty())
        return qvStorePageError("The store page " + path->string() + " has no identifier or no name.");
    if (const std::string icon = text("icon"); !icon.empty()) out.icon = MVImageLoader::sharedInstance()->imageNamed(icon);
    return out;
}

void QVAnalyticsModule::configure() {
    auto prompt = pf::StoreRatingPrompt::shared();
    if (!prompt->page()) {
        auto page = loadStoreProductPage();
        if (page)
            prompt->configure(*page);
        else
            MVLogError("The rating prompt has no store page: %s", page.error().localizedDescription().c_str());
    }
    bind<pf::StoreRatingPrompt>(prompt);
    // One in-memory log for the run; the launch starts it.
    bind<QVMemoryLogger>(std::make_shared<QVMemoryLogger>(QVMemoryLogger::DefaultMaxSize));
}
