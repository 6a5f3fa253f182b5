#pragma once

#include <memory>
#include <string>

#include "MVKit/MVEnum.h"

class MVTextureBaseArchiver;

// The ways of storing a texture's pixels in a file: the raw matrix of its memory ("mat"), a JPEG
// image ("jpg") and the lossless sharded IZ format ("iz").
MV_ENUM_BEGIN(MVTextureArchiveType, MVTextureArchiveTypeUncompressedMat, MVTextureArchiveTypeJPEG,
              MVTextureArchiveTypeIZ)
// The kind's file extension; a value outside the three fails an assertion.
const std::string& fileExtension() const;
// A new archiver of the kind on every call.
std::shared_ptr<MVTextureBaseArchiver> archiver() const;
MV_ENUM_END(MVTextureArchiveType)
