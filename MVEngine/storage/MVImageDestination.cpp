/*
 * Encodes 8-bit gray or RGBA pixels as JPEG, PNG or TIFF bytes in memory, with their metadata. The
 * public encode checks type and pixels once, builds the EXIF block, and hands both to the encoder
 * for the type, which relies on those checks. Pixels are stored unrotated and the orientation
 * travels as a tag. The JPEG and PNG writers leave C library errors by longjmp, so their buffers
 * belong to the callers, which turn a false return into an error result. TIFF is written first and
 * gets its EXIF tags merged in afterwards.
 */
#include "MVEngine/storage/MVImageDestination.h"

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "platform/graphics/ColorProfile.h"
#include "MVEngine/storage/MVImageProperties.h"
#include "platform/graphics/TIFFMemoryStream.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/LargePages.h"

// Exiv2 0.27 declares its owning pointers with std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

pf::Error writeFailed(const std::string& description) {
    return mv_errorWithCodeDescription(MVErrorCodeFileWriteFailed, description);
}

// A missing or non-numeric quality means the highest. NaN is caught before the clamp, which would
// let it through to the integer rounding in encodeJPEG.
double lossyQuality(const pf::Value& properties) {
    const pf::Value& value = properties[MVImageDestinationLossyCompressionQuality];
    if (!value.isNumber() || std::isnan(value.doubleValue())) return 1.0;
    return std::clamp(value.doubleValue(), 0.0, 1.0);
}

// --- JPEG ---------------------------------------------------------------------------------------

struct JPEGErrorManager {
    // Must stay the first member: libjpeg knows only the address of this part, and jpegErrorExit
    // casts it back to the whole structure.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this does not return; its default handler would end the process. The
// message is formatted before the jump, while the details of the error are still at hand.
void jpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JPEGErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Compressed bytes go straight into the data handed back, a megabyte at a time: no buffer of the
// compressor's own is grown by copying and copied once more at the end. The room for a typical
// photo is reserved at the start, so that the bytes are written once and moved never; only the
// pages written are ever touched.
struct DataDestination {
    // Must stay the first member, since the callbacks cast info->dest back to DataDestination.
    jpeg_destination_mgr manager;
    pf::Data* out;

    static constexpr std::size_t chunk = std::size_t(1) << 20;

    static void init(j_compress_ptr info) { grow(info, 0); }

    // libjpeg asks for room once the chunk is full. Its own count of free bytes may be stale by
    // then (the entropy coder keeps copies): the whole chunk is taken as written, as the
    // interface says.
    static boolean emptyBuffer(j_compress_ptr info) {
        grow(info, reinterpret_cast<DataDestination*>(info->dest)->out->size());
        return TRUE;
    }

    // The data's size counts whole chunks until now; the unused tail of the last one is cut off.
    // With three chunks (3145728 bytes) and 500000 bytes free, 2645728 remain.
    static void term(j_compress_ptr info) {
        auto* self = reinterpret_cast<DataDestination*>(info->dest);
        self->out->resize(self->out->size() - self->manager.free_in_buffer);
    }

    // Makes one more chunk available after the first `used` bytes. The resize may move the data,
    // so the write pointer is computed again from the new start each time.
    static void grow(j_compress_ptr info, std::size_t used) {
        auto* self = reinterpret_cast<DataDestination*>(info->dest);
        bool grown = true;
        try {
            self->out->resize(used + chunk);
        } catch (const std::bad_alloc&) {
            grown = false;
        }
        // The failure leaves libjpeg by its own error exit, outside the handler above.
        if (!grown) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
        self->manager.next_output_byte = self->out->data() + used;
        self->manager.free_in_buffer = chunk;
    }
};

// Plain C data only between setjmp and the end: a longjmp must not skip destructors (the data
// written to belongs to the caller).
bool writeJPEG(const cv::Mat& pixels, int quality, const pf::Data* app1, pf::Data* out, char* message) {
    jpeg_compress_struct info;
    JPEGErrorManager errors;
    // The error manager and the jump target have to be in place before jpeg_create_compress, which
    // can already report an error through them.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.output_message = [](j_common_ptr) {};
    if (setjmp(errors.jump)) {
        std::strncpy(message, errors.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    DataDestination destination{};
    destination.out = out;
    destination.manager.init_destination = DataDestination::init;
    destination.manager.empty_output_buffer = DataDestination::emptyBuffer;
    destination.manager.term_destination = DataDestination::term;
    info.dest = &destination.manager;
    info.image_width = static_cast<JDIMENSION>(pixels.cols);
    info.image_height = static_cast<JDIMENSION>(pixels.rows);
    const bool gray = pixels.channels() == 1;
    info.input_components = gray ? 1 : 4;
    // The X tells libjpeg to skip the fourth byte of each pixel, so RGBA rows can be passed
    // without repacking and alpha is dropped.
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_RGBX;
    // The defaults depend on the input colour space set above, and they overwrite quality tables
    // and sampling factors, so both of those are set only afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // The test is on the rounded percentage: a requested 0.999 arrives as 100 and also keeps full
    // colour resolution, while 0.99 arrives as 99 and gets the default subsampling.
    if (quality >= 100 && !gray) {
        // At the highest quality the colour keeps its full resolution too.
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    // Markers are accepted only between jpeg_start_compress and the first scanline. EXIF goes
    // before the colour profile, as readers expect it near the start of the file.
    if (app1) jpeg_write_marker(&info, JPEG_APP0 + 1, app1->data(), static_cast<unsigned>(app1->size()));
    // Exported colour is the working space's, and says so.
    if (!gray && !pf::ColorProfile::sRGBProfileData().empty())
        jpeg_write_icc_profile(&info, pf::ColorProfile::sRGBProfileData().data(),
                               static_cast<unsigned>(pf::ColorProfile::sRGBProfileData().size()));
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop. The
        // cast only satisfies the C signature; the compressor reads the row and does not change
        // it.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.ptr<JSAMPLE>(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

pf::Result<pf::Data> encodeJPEG(const cv::Mat& pixels, const pf::Value& properties,
                                const std::optional<pf::Data>& exif) {
    // One APP1 segment holds at most 65533 bytes, the "Exif\0\0" prefix included.
    if (exif && exif->size() > 65533 - 6) return writeFailed("The image's metadata is too large for a JPEG file");
    // The block is copied behind the six-byte prefix that marks an APP1 segment as EXIF. Without
    // metadata app1 stays empty and no such segment is written.
    std::optional<pf::Data> app1;
    if (exif) {
        app1.emplace(6 + exif->size());
        std::memcpy(app1->data(), "Exif\0\0", 6);
        std::memcpy(app1->data() + 6, exif->data(), exif->size());
    }
    // Rounding matters because products can fall short: 0.29 * 100 is slightly below 29 in
    // floating point and would be cut to 28.
    const int quality = static_cast<int>(std::lround(lossyQuality(properties) * 100));
    char message[JMSG_LENGTH_MAX] = {};
    pf::Data bytes;
    // A byte a pixel holds a photo at the highest qualities; beyond it the data move once.
    bytes.reserve(static_cast<std::size_t>(pixels.total()) + DataDestination::chunk);
    // A photo's several megabytes are written into fresh memory, page after page.
    if (bytes.capacity() >= (std::size_t{4} << 20)) pf::adviseLargePages(bytes.data(), bytes.capacity());
    const bool ok = writeJPEG(pixels, std::max(quality, 1), app1 ? &*app1 : nullptr, &bytes, message);
    if (!ok) return writeFailed(MVStringWithFormat("JPEG encoding failed: %s", message));
    return bytes;
}

// --- PNG ----------------------------------------------------------------------------------------

struct PNGWriteState {
    pf::Data* out;
    char message[256];
};

// Returns false on failure, with any text libpng reported in state->message. The state serves both
// as error pointer and as output pointer, so it must outlive the call.
bool writePNG(const cv::Mat& pixels, bool dropAlpha, const pf::Data* exif, PNGWriteState* state) {
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, state,
        [](png_structp p, png_const_charp text) {
            auto* s = static_cast<PNGWriteState*>(png_get_error_ptr(p));
            std::snprintf(s->message, sizeof s->message, "%s", text);
            // libpng does not allow its error callback to return; the jump lands in the setjmp
            // below, which frees the structures.
            png_longjmp(p, 1);
        },
        [](png_structp, png_const_charp) {});
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A failed info allocation and every later libpng error share this cleanup. The info pointer
    // may be null here, which png_destroy_write_struct accepts.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(
        png, state,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* s = static_cast<PNGWriteState*>(png_get_io_ptr(p));
            s->out->insert(s->out->end(), data, data + length);
        },
        nullptr);
    const bool gray = pixels.channels() == 1;
    const int colorType = gray ? PNG_COLOR_TYPE_GRAY : dropAlpha ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    // zlib's fastest level with adaptive row filters: a 12-megapixel photo in under a second at a
    // size close to the default level's, which takes seven times as long.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.cols), static_cast<png_uint_32>(pixels.rows), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Metadata and colour chunks have to be set before png_write_info, which writes out those that
    // precede the image data.
    if (exif) png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif->size()), const_cast<png_bytep>(exif->data()));
    if (!gray) png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // When writing, a filler after the colour makes libpng strip the fourth byte of each pixel. It
    // must follow png_write_info, so that the header describes three channels while the rows
    // passed in still have four.
    if (!gray && dropAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < pixels.rows; ++y) png_write_row(png, pixels.ptr<png_byte>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

pf::Result<pf::Data> encodePNG(const cv::Mat& pixels, const std::optional<pf::Data>& exif) {
    pf::Data bytes;
    PNGWriteState state{&bytes, {}};
    // An opaque image is stored as RGB, which loses nothing and spares the file a constant
    // channel.
    const bool dropAlpha = pixels.channels() == 4 && MVAllPixelsOpaque(pixels);
    if (!writePNG(pixels, dropAlpha, exif ? &*exif : nullptr, &state))
        return writeFailed(MVStringWithFormat("PNG encoding failed: %s", state.message));
    return bytes;
}

// --- TIFF ---------------------------------------------------------------------------------------

// Merges the EXIF block's tags into a TIFF file: image tags (those of the pixels' storage) stay
// the file's own.
pf::Result<pf::Data> insertExif(pf::Data tiff, const pf::Data& exifBlock) {
    try {
        Exiv2::ExifData fileTags, added;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        // The file's own byte order is kept and given to the encoder below, so that the merged
        // tags match the rest of the file.
        const Exiv2::ByteOrder order =
            Exiv2::TiffParser::decode(fileTags, iptc, xmp, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
        Exiv2::ExifParser::decode(added, exifBlock.data(), static_cast<std::uint32_t>(exifBlock.size()));
        for (const auto& datum : added) {
            // These two tags are offsets of sub-directories inside the EXIF block. In the TIFF
            // file the same numbers would point at unrelated bytes, so only the tags within those
            // directories are carried over.
            if (datum.groupName() == "Image" && datum.tagName() == "ExifTag") continue;
            if (datum.groupName() == "Image" && datum.tagName() == "GPSTag") continue;
            // Indexing by key adds the tag if the file lacks it; an existing one has its value
            // replaced.
            fileTags[datum.key()].setValue(&datum.value());
        }
        Exiv2::MemIo io;
        const Exiv2::WriteMethod method = Exiv2::TiffParser::encode(
            io, tiff.data(), static_cast<std::uint32_t>(tiff.size()), order, fileTags, iptc, xmp);
        // Non-intrusive means that Exiv2 could fit the changes into the given buffer and left `io`
        // unused, so `tiff` itself is the result. Otherwise the file was rebuilt in `io` and is
        // read back from its start.
        if (method == Exiv2::wmNonIntrusive) return tiff;
        pf::Data out(static_cast<std::size_t>(io.size()));
        io.seek(0, Exiv2::BasicIo::beg);
        if (io.read(out.data(), static_cast<long>(out.size())) != static_cast<long>(out.size()))
            return writeFailed("TIFF metadata could not be written");
        return out;
    } catch (const std::exception& e) {  // Exiv2 throws on metadata it cannot write
        return writeFailed(MVStringWithFormat("TIFF metadata could not be written: %s", e.what()));
    }
}

pf::Result<pf::Data> encodeTIFF(const cv::Mat& pixels, int orientation, const pf::Value& properties,
                                const std::optional<pf::Data>& exif) {
    int compression = MVTIFFCompressionNone;
    const pf::Value& requested = properties[MVImagePropertyTIFFDictionary][MVImagePropertyTIFFCompression];
    if (requested.isNumber()) compression = static_cast<int>(requested.intValue());
    // The range is checked before the cast to 16 bits: 65537 would otherwise wrap to 1 and pass as
    // no compression. The codec check then refuses schemes that this libtiff was built without.
    if (compression < 1 || compression > 0xFFFF || !TIFFIsCODECConfigured(static_cast<uint16_t>(compression)))
        return writeFailed(MVStringWithFormat("Unsupported TIFF compression: %d", compression));

    const bool gray = pixels.channels() == 1;
    const bool alpha = !gray && !MVAllPixelsOpaque(pixels);
    // Opaque RGBA is stored with three samples a pixel; the fourth is kept only if some pixel is
    // translucent.
    const int samples = gray ? 1 : alpha ? 4 : 3;
    pf::TIFFMemoryStream stream;
    TIFF* tiff = stream.open("w", std::size_t(1) << 31);
    if (!tiff) return writeFailed("TIFF encoding failed: " + stream.lastError());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pixels.cols));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pixels.rows));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    if (!gray && !pf::ColorProfile::sRGBProfileData().empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(pf::ColorProfile::sRGBProfileData().size()),
                     pf::ColorProfile::sRGBProfileData().data());
    if (alpha) {
        // Declares the fourth sample as straight alpha, so that readers do not take the colours
        // for premultiplied ones.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // The predictor belongs to these codecs and is known to libtiff only once the compression is
    // set, so the order of the two tags matters. It stores differences between neighbouring
    // pixels, which usually compress better.
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // The default is worked out from the length of a scanline, so width, samples and bits must be
    // set before it.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    // One row without padding or dropped alpha. Gray and RGBA rows are copied too, because
    // libtiff's predictor may change the scanline it is given, and the caller's pixels must stay
    // as they are.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(pixels.cols) * samples);
    for (int y = 0; y < pixels.rows; ++y) {
        const std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        if (samples == 3) {
            // Takes three bytes out of every four: pixel 2 is read from bytes 8 to 10 and lands in
            // bytes 6 to 8.
            for (int x = 0; x < pixels.cols; ++x) std::memcpy(&packed[3 * x], row + 4 * x, 3);
        } else {
            std::memcpy(packed.data(), row, packed.size());
        }
        if (TIFFWriteScanline(tiff, packed.data(), static_cast<uint32_t>(y), 0) < 0)
            return writeFailed("TIFF encoding failed: " + stream.lastError());
    }
    // Finishing can still fail after every scanline was accepted, so the error text is checked
    // once more before the bytes are used.
    pf::Data bytes = stream.finish();
    if (!stream.lastError().empty()) return writeFailed("TIFF encoding failed: " + stream.lastError());
    if (!exif) return bytes;
    return insertExif(std::move(bytes), *exif);
}

}  // namespace

pf::Result<pf::Data> MVImageDestination::encode(const pf::Image& image, std::string_view uti,
                                                const pf::Value& properties) {
    return encode(image.mat(), image.orientation(), uti, properties);
}

// Refused input comes back as a file-write error rather than an assertion. The encoders take any
// pixels that are not single-channel to be four bytes wide, which holds only because of the type
// check here.
pf::Result<pf::Data> MVImageDestination::encode(const cv::Mat& pixels, pf::ImageOrientation orientation,
                                                std::string_view uti, const pf::Value& properties) {
    // A string_view need not end in a null byte, hence the explicit length when the type is
    // printed.
    if (uti != MVUTTypeJPEG && uti != MVUTTypePNG && uti != MVUTTypeTIFF)
        return writeFailed(
            MVStringWithFormat("No encoder for the type %.*s", static_cast<int>(uti.size()), uti.data()));
    if ((pixels.type() != CV_8UC1 && pixels.type() != CV_8UC4) || pixels.empty())
        return writeFailed(MVStringWithFormat("Cannot encode pixels of type %d and size %dx%d", pixels.type(),
                                              pixels.cols, pixels.rows));
    // JPEG and PNG receive the orientation only inside the EXIF block; TIFF also gets it as a tag
    // of its own.
    const int exifOrientation = MVImageProperties::exifOrientation(orientation);
    const std::optional<pf::Data> exif = MVImageProperties::exifBlockFromProperties(properties, exifOrientation);
    if (uti == MVUTTypeJPEG) return encodeJPEG(pixels, properties, exif);
    if (uti == MVUTTypePNG) return encodePNG(pixels, exif);
    return encodeTIFF(pixels, exifOrientation, properties, exif);
}
