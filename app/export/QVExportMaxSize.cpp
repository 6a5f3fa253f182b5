/*
 * Translates a size limit into a pixel count and into a short label. The count is worked out on
 * each call, because the largest limit depends on the current texture side, while the labels are
 * built once and then shared. Both use the enum value as an index, so their lists must follow the
 * enum's order.
 */
#include "app/export/QVExportMaxSize.h"

#include <array>

#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "platform/runtime/Injector.h"

std::uint64_t QVExportMaxSize::maxResolution() const {
    static constexpr std::array<std::int64_t, 3> sides{1024, 2048, 4096};
    std::uint64_t side = 0;
    if (value() < sides.size())
        side = static_cast<std::uint64_t>(sides[value()]);
    else if (value() == QVExportMaxSizeMax)
        side = qv_currentMaximalTextureSide();
    else
        MVParameterAssert(false, "Unknown size limit %llu", static_cast<unsigned long long>(value()));
    // The product is 64 bits wide. Medium, for example, gives 2048 × 2048 = 4,194,304 pixels.
    return side * side;
}

const std::string& QVExportMaxSize::singleWordDescription() const {
    // The first call fixes the labels: if no tables are available then, the keys remain the labels
    // for the rest of the run.
    static const std::array<std::string, 4> texts = [] {
        static constexpr const char* keys[] = {"1MP", "4MP", "16MP", "Max"};
        std::array<std::string, 4> localized;
        auto injector = pf::Injector::defaultInjector();
        auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
        for (std::size_t i = 0; i < localized.size(); ++i)
            localized[i] = tables ? (*tables->defaultTable())[keys[i]] : keys[i];
        return localized;
    }();
    MVParameterAssert(value() < texts.size(), "Unknown size limit %llu", static_cast<unsigned long long>(value()));
    return texts[value()];
}
