#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "MVEngine/storage/MVTextureContentsArchiver.h"

class MVTexture;

// A texture's undo file made ahead: its pixels read and encoded as archiveToFileWithPath() would
// write them, so that writing the file later is only the write. Made on any thread with a
// context of the texture's sharegroup current; written on any thread.
struct MVEncodedTextureContents {
    pf::Data bytes;
    // The metadata file's contents for a non-byte texture; nil for byte textures.
    pf::Value metadata;
    // The texture it was made from, compared by address only.
    const MVTexture* texture = nullptr;
};

// A texture's undo file written ahead (MVEncodedTextureContents) into the folder it will lie in,
// under hidden temporary names, and flushed to the disk, so that putting it in place later is only
// a rename. Whatever was not put in place is removed when it goes (a failed or abandoned push);
// one left by a crash is a hidden file that no stored item names.
class MVStagedTextureContents {
public:
    MVStagedTextureContents() = default;
    MVStagedTextureContents(const MVStagedTextureContents&) = delete;
    MVStagedTextureContents& operator=(const MVStagedTextureContents&) = delete;
    ~MVStagedTextureContents();

    // The texture it was made from, compared by address only.
    const MVTexture* texture() const { return texture_; }
    // The bytes the contents take.
    std::uint64_t size() const { return size_; }
    // Renames the metadata file (when there is one), then the contents, to the undo file at the
    // path, each rename durable when this returns. A failure leaves what was not renamed staged.
    pf::Status moveToPath(const std::string& path);

private:
    friend class MVTextureContentsFileArchiver;
    void removeStagedFiles();

    const MVTexture* texture_ = nullptr;
    std::uint64_t size_ = 0;
    std::string contents_;
    std::string metadata_;  // empty for byte textures
};

// Keeps a texture's contents in one file of its own: the undo texture file of the editing
// history. Byte-precision textures (8-bit unsigned-normalised) are an image file: JPEG at the
// highest quality, or PNG holding the texture's bytes exactly when the texture uses its alpha
// channel (JPEG keeps no alpha); the reader takes either. Other textures are their raw pixels,
// rows packed top to bottom, components in channel order, native byte order, no header.
//
// The undo stack stores non-byte textures with a property list beside the contents ("width",
// "height" as real numbers, "pixelFormat" as the format's name), at the contents path with
// ".plist" appended; byte textures have none and read back as images.
class MVTextureContentsFileArchiver : public MVTextureContentsArchiver {
public:
    // A fresh temporary path: the temporary folder, a new UUID, ".texture".
    MVTextureContentsFileArchiver();
    explicit MVTextureContentsFileArchiver(std::string filePath);

    const std::string& filePath() const { return filePath_; }
    void setFilePath(std::string filePath) { filePath_ = std::move(filePath); }
    static std::string temporaryFilePath();

    // Writes the file; an empty data on success, the token that unarchiveData() expects back.
    // Two-channel byte textures cannot be stored (assertion).
    pf::Result<pf::Data> archiveTexture(const std::shared_ptr<MVTexture>& texture) override;
    // `data` must be the empty token (parameter assertion). The texture must have the stored size
    // and pixel format: a missing, undecodable or mismatched file is MVErrorCodeFileReadFailed
    // with the path, and the texture is then left as it was.
    pf::Status unarchiveData(const pf::Data& data, const std::shared_ptr<MVTexture>& texture) override;

    // {"filePath": path}, and back; a coded form without a string path is an error.
    pf::Value encodeWithCoder() const override;
    static pf::Result<std::shared_ptr<MVTextureContentsFileArchiver>> initWithCoder(const pf::Value& coded);

    // --- The undo texture file as the undo stack writes and reads it.
    static std::string metadataPathForPath(const std::string& path);
    // The metadata file of a non-byte texture (nothing for byte textures).
    static pf::Status archiveMetadataToFileWithPath(const MVTexture& texture, const std::string& path);
    // Metadata (when needed), then contents.
    static pf::Status archiveToFileWithPath(const std::shared_ptr<MVTexture>& texture, const std::string& path);
    // The file's contents, made now from the texture (a GPU read-back and an encode).
    static pf::Result<std::shared_ptr<const MVEncodedTextureContents>> encodeTexture(
        const std::shared_ptr<MVTexture>& texture);
    // Metadata (when needed), then contents, from contents made ahead.
    static pf::Status writeEncodedToFileWithPath(const MVEncodedTextureContents& encoded, const std::string& path);
    // The contents staged in the folder (made if missing): written and flushed now, on any thread.
    // A failed write is MVErrorCodeFileWriteFailed and leaves no staged file.
    static pf::Result<std::shared_ptr<MVStagedTextureContents>> stageEncodedInFolder(
        const MVEncodedTextureContents& encoded, const std::string& folder);
    // A new texture from the pair; damaged or missing files are MVErrorCodeFileReadFailed.
    static pf::Result<std::shared_ptr<MVTexture>> createFromFilePath(const std::string& path);

    // Puts the pixels of an image file written from a byte texture back: the decoded bytes as
    // they are, upright. A missing or undecodable file, or one of another pixel size or layout
    // than the texture, is MVErrorCodeFileReadFailed with the path, before the texture is touched.
    static pf::Status loadImageFileToTexture(const std::string& path, MVTexture& texture);

    // Byte precision: 8 bits per component, unsigned-normalised.
    static bool isBytePrecision(const MVTexture& texture);

private:
    static pf::Result<pf::Data> encodeBytePrecisionMat(const cv::Mat& mat, bool usingAlphaChannel);
    static pf::Value metadataOfTexture(const MVTexture& texture);
    pf::Status unarchiveToByteTexture(MVTexture& texture);
    pf::Status unarchiveToNonByteTexture(MVTexture& texture);

    std::string filePath_;
};
