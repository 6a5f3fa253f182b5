/*
 * Gives the injector a block that builds a JSON processor with one module, the resolver of muxers.
 */
#include "app/foundation/models/QVJSONModule.h"

#include "app/foundation/models/QVJSONDemuxerProcessor.h"
#include "app/foundation/models/QVJSONProcessor.h"

void QVJSONModule::configure() {
    bindBlock<QVJSONProcessor>([](pf::Injector&) {
        return std::make_shared<QVJSONProcessor>(
            std::vector<std::shared_ptr<const QVJSONProcessorModule>>{std::make_shared<QVJSONDemuxerProcessor>()});
    });
}
