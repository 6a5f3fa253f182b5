#pragma once

#include <string>

#include "MVEngine/storage/MVImageCompression.h"

// Encodes to any of the image types of MVImageDestination. The caller's metadata and this
// compressor's options are merged, the options winning at every level, and handed to the encoder
// as the image's properties.
class MVImageIOCompressor : public MVImageCompression {
public:
    // A type identifier is required (parameter assertion); options may be nil.
    MVImageIOCompressor(pf::Value options, std::string UTI);

    const pf::Value& options() const { return options_; }
    void setOptions(pf::Value options) { options_ = std::move(options); }
    const std::string& UTI() const { return UTI_; }
    void setUTI(std::string UTI);

    // The pixels are encoded as stored; the file carries the image's own orientation (Up gives
    // Orientation 1), never an orientation from the metadata that would turn them twice. Any
    // failure of the encoder, including a type it cannot write, is MVErrorCodeFileWriteFailed.
    pf::Result<pf::Data> compressImage(const std::shared_ptr<pf::Image>& image,
                                       const pf::Value& metadata) const override;

    // A recursive merge of two dictionaries in which the target wins: the source's entries, with
    // the target's added or replacing them, sub-dictionaries present in both merged the same way.
    // Where the target holds a dictionary and the source a plain value, the target's dictionary
    // replaces it. A source that is not a dictionary counts as empty.
    static pf::Value optionsByMerging(const pf::Value& source, const pf::Value& target);

private:
    pf::Value options_;
    std::string UTI_;
};
