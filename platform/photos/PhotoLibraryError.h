#pragma once

namespace pf {

// Errors of the photo library stand-in.
inline constexpr const char* PhotoLibraryErrorDomain = "PhotoLibraryErrorDomain";

enum PhotoLibraryErrorCode : long {
    PhotoLibraryErrorCancelled = 1,
    PhotoLibraryErrorFileReadFailed = 2,
    PhotoLibraryErrorIndexCorrupt = 3,
    PhotoLibraryErrorNotFound = 4,
    PhotoLibraryErrorWriteFailed = 5,
    PhotoLibraryErrorNotAuthorized = 6,
    PhotoLibraryErrorUnsupported = 7,
    // The index was written by a newer version: the library is read, never written.
    PhotoLibraryErrorIndexNewer = 8,
    // A well-formed photo file of a kind (its samples, its colour model) that is not decoded.
    PhotoLibraryErrorUnsupportedImage = 9,
};

}  // namespace pf
