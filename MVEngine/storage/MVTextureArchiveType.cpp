/*
 * Maps each archive type to its file extension and to a factory for its archiver, through one
 * table that both methods look up by the enum's value.
 */
#include "MVEngine/storage/MVTextureArchiveType.h"

#include <array>
#include <functional>

#include "MVEngine/storage/MVTextureIZArchiver.h"
#include "MVEngine/storage/MVTextureJpegArchiver.h"
#include "MVEngine/storage/MVTextureUncompressedMatArchiver.h"

namespace {

struct Kind {
    std::string extension;
    std::function<std::shared_ptr<MVTextureBaseArchiver>()> make;
};

const Kind& kindOf(const MVTextureArchiveType& type) {
    // The position is the enum value, so entries must keep the order of the enum's members. Being
    // static, the table also keeps the reference returned by fileExtension valid.
    static const std::array<Kind, 3> kinds = {
        Kind{"mat", [] { return std::make_shared<MVTextureUncompressedMatArchiver>(); }},
        Kind{"jpg", [] { return std::make_shared<MVTextureJpegArchiver>(); }},
        Kind{"iz", [] { return std::make_shared<MVTextureIZArchiver>(); }},
    };
    MVAssert(type.value() < kinds.size(), "Invalid archive type: %llu", static_cast<unsigned long long>(type.value()));
    return kinds[type.value()];
}

}  // namespace

const std::string& MVTextureArchiveType::fileExtension() const {
    return kindOf(*this).extension;
}

std::shared_ptr<MVTextureBaseArchiver> MVTextureArchiveType::archiver() const {
    return kindOf(*this).make();
}
