#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/services/StoreRatingPrompt.h"

// The usage-reporting services. For now the store's rating prompt: configured with the product's
// store page, read from the bundle's "QVStoreProductPage.json" (identifier, name, text and the
// name of the icon picture), and bound as the one shared prompt; and the in-memory log of the last
// 2000 lines (QVMemoryLogger), one instance per injector, which the launch starts.
class QVAnalyticsModule : public pf::InjectorModule {
public:
    static constexpr const char* StorePageResource = "QVStoreProductPage";

    void configure() override;

    // The product's store page from the main bundle; an error when the file is missing or lacks
    // the identifier or the name.
    static pf::Result<pf::StoreProductPage> loadStoreProductPage();
};
