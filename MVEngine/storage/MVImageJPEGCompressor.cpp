/*
 * Puts the quality into a one-entry option dictionary and lets a temporary MVImageIOCompressor
 * encode, so this quality replaces one given in the caller's metadata.
 */
#include "MVEngine/storage/MVImageJPEGCompressor.h"

#include "MVEngine/storage/MVImageIOCompressor.h"
#include "MVEngine/storage/MVImageProperties.h"
#include "MVKit/MVAssert.h"

// Declared noreturn in the header, so the raise must not come back here.
void MVImageJPEGCompressor::boundedCheckFailed(const pf::BoundedCheckFailure& failure) {
    MVRaiseParameterAssertion(failure.condition, failure.operation().c_str(), failure.file, failure.line, {});
}

pf::Result<pf::Data> MVImageJPEGCompressor::compressImage(const std::shared_ptr<pf::Image>& image,
                                                          const pf::Value& metadata) const {
    pf::Dictionary options{{pf::Value(MVImageDestinationLossyCompressionQuality), pf::Value(quality())}};
    return MVImageIOCompressor(pf::Value(std::move(options)), MVUTTypeJPEG).compressImage(image, metadata);
}
