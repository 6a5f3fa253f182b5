#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

// The one place where a failure to read a photo's file becomes what the user is told. The file's
// own bytes say which case it is:
//   - an empty file;
//   - a file of an image format Quarvel does not open, named from its signature (GIF, WebP, BMP,
//     JPEG 2000, ICO, JPEG XR, HEIC, ...), with the formats it opens;
//   - bytes that are no image at all;
//   - a photo whose header declares more pixels than can be opened, with the limit;
//   - a well-formed photo of a kind the decoder does not read (64-bit floating-point samples, an
//     unknown colour model), with the decoder's reason;
//   - a damaged photo, with the decoder's own reason ("Premature end of JPEG file").
// The error is of the application's domain (image decoding failed); its description is the
// sentence, free of the names of classes or functions and of bare error numbers.

// The name of the image format that the bytes' signature shows, for every format known here,
// those Quarvel opens (JPEG, PNG, TIFF) included; none for bytes of no known format.
std::optional<std::string> qv_imageFormatNameOfData(const std::uint8_t* bytes, std::size_t size);

// The formats Quarvel opens, as said to the user.
extern const char* const QVOpenedImageFormatsText;

// The error for a photo whose bytes could not be read as an image; `decoderError` is what the
// decoder said, when it tried.
pf::Error qv_imageReadingError(const std::uint8_t* bytes, std::size_t size,
                               const std::optional<pf::Error>& decoderError = std::nullopt);
// The same for a file: one that cannot be read at all says why (missing, no permission).
pf::Error qv_imageReadingErrorForFile(const std::filesystem::path& path,
                                      const std::optional<pf::Error>& decoderError = std::nullopt);
