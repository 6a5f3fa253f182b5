/*
 * Turns an image property dictionary into typed values and back. Reading from a file goes from
 * path to bytes to pixel size and tags, then through normalized(), which guarantees the three
 * sub-dictionaries that the getters and the setters rely on. The getters look values up in data()
 * on each call and keep nothing parsed. The setters copy the whole value, change the copy and
 * store it again with setData(). Orientation and size depend on each other, because the width and
 * height are held as stored in the file and exchanged on the way in and out for the sideways
 * orientations.
 */
#include "app/export/QVImageMetadata.h"

#include "app/export/QVImageReadingError.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "MVEngine/storage/MVImageProperties.h"
#include "MVEngine/storage/MVImageSource.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/FileIO.h"

namespace {

using pf::Dictionary;
using pf::Value;

constexpr const char* ExifKey = MVImagePropertyExifDictionary;
constexpr const char* TIFFKey = MVImagePropertyTIFFDictionary;
constexpr const char* GPSKey = MVImagePropertyGPSDictionary;
// The sides as stored in the file, before the orientation is applied; size() and setSize() do the
// exchange.
constexpr const char* PixelWidthKey = "PixelWidth";
constexpr const char* PixelHeightKey = "PixelHeight";
constexpr const char* OrientationKey = MVImagePropertyOrientation;

constexpr const char* TIFFMakeKey = "Make";
constexpr const char* TIFFModelKey = "Model";
constexpr const char* TIFFSoftwareKey = "Software";
constexpr const char* TIFFDateTimeKey = "DateTime";
constexpr const char* TIFFOrientationKey = MVImagePropertyTIFFOrientation;

// EXIF keeps the whole seconds and the fraction in separate entries, so a time here is a pair of
// strings that the setters write and remove together.
constexpr const char* ExifDateTimeOriginalKey = "DateTimeOriginal";
constexpr const char* ExifDateTimeDigitizedKey = "DateTimeDigitized";
constexpr const char* ExifSubsecTimeOriginalKey = "SubsecTimeOriginal";
constexpr const char* ExifSubsecTimeDigitizedKey = "SubsecTimeDigitized";
constexpr const char* ExifSubsecTimeKey = "SubsecTime";

// setLocation() removes every key of this group before it writes. A key added here for a new
// location property belongs in its removal list too, or an old value would outlive the location it
// came from.
constexpr const char* GPSVersionKey = "GPSVersion";
constexpr const char* GPSTimeStampKey = "TimeStamp";
constexpr const char* GPSDateStampKey = "DateStamp";
constexpr const char* GPSLatitudeRefKey = "LatitudeRef";
constexpr const char* GPSLatitudeKey = "Latitude";
constexpr const char* GPSLongitudeRefKey = "LongitudeRef";
constexpr const char* GPSLongitudeKey = "Longitude";
constexpr const char* GPSDOPKey = "DOP";
constexpr const char* GPSAltitudeRefKey = "AltitudeRef";
constexpr const char* GPSAltitudeKey = "Altitude";
constexpr const char* GPSSpeedRefKey = "SpeedRef";
constexpr const char* GPSSpeedKey = "Speed";
constexpr const char* GPSTrackRefKey = "TrackRef";
constexpr const char* GPSTrackKey = "Track";
constexpr const char* GPSImgDirectionRefKey = "ImgDirectionRef";
constexpr const char* GPSImgDirectionKey = "ImgDirection";

// A key that is not a string gives no name and so counts as an ordinary entry, which normalized()
// passes through untouched.
bool isSubdictionaryKey(const Value& key) {
    const std::string* name = key.asString();
    return name && (*name == ExifKey || *name == TIFFKey || *name == GPSKey);
}

// The record's layout: the three sub-dictionaries always present (a non-dictionary replaced by an
// empty one), everything else as given.
Value normalized(const Value& source) {
    // A source that is no dictionary skips the copying and leaves only the three empty
    // sub-dictionaries added below.
    Dictionary out;
    if (const Dictionary* given = source.asDictionary()) {
        for (const auto& [key, value] : *given) {
            if (isSubdictionaryKey(key))
                out.set(key, value.isDictionary() ? value : Value(Dictionary{}));
            else
                out.set(key, value);
        }
    }
    // Fills in what the source lacked. editSubdictionary() dereferences the entry it finds without
    // a test, so a record must not be stored without these three.
    for (const char* key : {ExifKey, TIFFKey, GPSKey})
        if (!out.contains(Value(key))) out.set(Value(key), Value(Dictionary{}));
    return Value(std::move(out));
}

// An entry of another type, such as a number under "Make", reads as absent rather than being
// converted.
std::optional<std::string> stringIn(const Value& sub, const char* key) {
    const std::string* s = sub[key].asString();
    if (!s) return std::nullopt;
    return *s;
}

// Infinite and not-a-number values count as absent, so callers can do arithmetic on the result and
// choose their own default with value_or().
std::optional<double> numberIn(const Value& sub, const char* key) {
    const Value& v = sub[key];
    if (!v.isNumber()) return std::nullopt;
    const double d = v.doubleValue();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// ---- dates ----

struct Fields {
    int year, month, day, hour, minute, second;
};

// Reads exactly `count` digits and moves `p` past them. The terminating zero is not a digit, so a
// string that is too short fails there and is not read beyond its end. On failure `p` stays at the
// offending character and `out` holds a partial number, so callers drop both.
bool readDigits(const char*& p, int count, int& out) {
    out = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (*p < '0' || *p > '9') return false;
        out = out * 10 + (*p - '0');
    }
    return true;
}

bool expect(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

// "yyyy:MM:dd", a separator, "HH:mm:ss", then the rest from `p` on.
bool readDateTime(const char*& p, char separator, Fields& f) {
    // The && chain stops at the first mismatch, leaving the later fields as they were; the fields
    // mean something only when the result is true.
    return readDigits(p, 4, f.year) && expect(p, ':') && readDigits(p, 2, f.month) && expect(p, ':') &&
           readDigits(p, 2, f.day) && expect(p, separator) && readDigits(p, 2, f.hour) && expect(p, ':') &&
           readDigits(p, 2, f.minute) && expect(p, ':') && readDigits(p, 2, f.second);
}

// A fraction of one to nine digits after a point, as a number of seconds.
bool readFraction(const char*& p, double& fraction) {
    if (!expect(p, '.')) return false;
    double scale = 0.1;
    int digits = 0;
    fraction = 0;
    // Each digit adds its place value: "250" gives 2 × 0.1 + 5 × 0.01 + 0 = 0.25. A point with no
    // digit after it, or with ten or more, fails the count check that follows.
    for (; *p >= '0' && *p <= '9'; ++p, ++digits, scale /= 10) fraction += (*p - '0') * scale;
    return digits >= 1 && digits <= 9;
}

// Seconds since 1970 of the fields in UTC or in the device's time zone; none for a date that the
// calendar does not have (month 13, February 30, hour 24).
std::optional<double> secondsOf(const Fields& f, bool utc) {
    // The fields come from readDigits() and so are never negative, which is why the hour, minute
    // and second need only an upper limit. A leap second written as 60 is refused.
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    // Asks mktime() to work out itself whether daylight saving time applied on that date; a fixed
    // 0 would put summer times an hour off in zones that have it.
    tm.tm_isdst = -1;
    // The conversion below rewrites `tm` in place, so the fields asked for are kept for
    // comparison. February 30 comes back as a day in March, and the difference in day and month
    // shows that the date does not exist.
    const std::tm asked = tm;
    const std::time_t t = utc ? timegm(&tm) : std::mktime(&tm);
    // Normalisation moves impossible days into the next month; a local time inside a clock change
    // moves by the hour, which the device's formatter would do too.
    if (tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon) return std::nullopt;
    return static_cast<double>(t);
}

// Joins the two EXIF strings so that one pass checks both: "2024:05:06 07:08:09" and "250" become
// "2024:05:06 07:08:09.250". Empty subseconds leave a bare point, which readFraction() refuses,
// and any character left over after the fraction refuses the whole time.
std::optional<pf::Date> parseExifTime(const std::string& dateTime, const std::string& subseconds) {
    const std::string joined = dateTime + "." + subseconds;
    const char* p = joined.c_str();
    Fields f{};
    double fraction = 0;
    if (!readDateTime(p, ' ', f) || !readFraction(p, fraction) || *p != '\0') return std::nullopt;
    auto seconds = secondsOf(f, false);
    if (!seconds) return std::nullopt;
    return pf::Date{*seconds + fraction};
}

// Unlike the EXIF form, the fraction is part of the time string and may be missing: both
// "07:08:09" and "07:08:09.500000" are accepted. The fields are taken as UTC.
std::optional<pf::Date> parseGPSTime(const std::string& dateStamp, const std::string& timeStamp) {
    const std::string joined = dateStamp + " " + timeStamp;
    const char* p = joined.c_str();
    Fields f{};
    double fraction = 0;
    if (!readDateTime(p, ' ', f)) return std::nullopt;
    if (*p != '\0' && !readFraction(p, fraction)) return std::nullopt;
    if (*p != '\0') return std::nullopt;
    auto seconds = secondsOf(f, true);
    if (!seconds) return std::nullopt;
    return pf::Date{*seconds + fraction};
}

// Whole seconds and the fraction in units of 10^-digits, rounded to those units.
std::pair<std::time_t, long long> split(pf::Date date, int digits) {
    const double units = std::pow(10.0, digits);
    // Rounding comes before the division so that a carry reaches the seconds: with three digits,
    // 1.9996 becomes 2000 units and then 2 s and 0, never 1 s and 1000.
    const long long total = std::llround(date.secondsSince1970 * units);
    long long whole = total / static_cast<long long>(units);
    long long part = total % static_cast<long long>(units);
    // Division truncates towards zero, so a time before 1970 leaves a negative remainder. With
    // three digits, -0.25 s is -250 units, first split into 0 and -250, then corrected to -1 s and
    // 750, which adds up to the same time.
    if (part < 0) {
        part += static_cast<long long>(units);
        whole -= 1;
    }
    return {static_cast<std::time_t>(whole), part};
}

// The patterns passed in this code are short numeric ones, at most 19 characters for a four-digit
// year, well within the buffer. A longer pattern has to fit in it as well, since the result of
// strftime() is not examined.
std::string format(std::time_t t, bool utc, const char* pattern) {
    std::tm tm{};
    if (utc)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, pattern, &tm);
    return buffer;
}

}  // namespace

// ---- QVImageMetadata ----

QVImageMetadata::QVImageMetadata() {
    setData(normalized(Value()));
}

void QVImageMetadata::assign(const pf::Value& dictionary) {
    setData(normalized(dictionary));
}

pf::Status QVImageMetadata::didLoad() {
    // An archived record from an older or damaged store is brought back to the record's layout.
    assign(data());
    return {};
}

std::shared_ptr<QVImageMetadata> QVImageMetadata::metadata() {
    return std::make_shared<QVImageMetadata>();
}

std::shared_ptr<QVImageMetadata> QVImageMetadata::metadataWithMetadataDictionary(const pf::Value& dictionary) {
    auto record = std::make_shared<QVImageMetadata>();
    record->assign(dictionary);
    return record;
}

std::shared_ptr<QVImageMetadata> QVImageMetadata::metadataWithImageURL(const std::filesystem::path& url,
                                                                       pf::Error* error) {
    // For callers that want only the properties; the bytes read are dropped on return.
    pf::Data bytes;
    return metadataWithImageURL(url, error, bytes);
}

std::shared_ptr<QVImageMetadata> QVImageMetadata::metadataWithImageURL(const std::filesystem::path& url,
                                                                       pf::Error* error, pf::Data& bytes) {
    // Cleared before anything can fail, so a caller that reuses a buffer does not find the
    // previous file's bytes after a failed read.
    bytes.clear();
    std::error_code ec;
    bool read = false;
    // The overload with an error code reports a missing or inaccessible path as false instead of
    // throwing. A directory fails the test too and is never read.
    if (!url.empty() && std::filesystem::is_regular_file(url, ec)) {
        auto contents = pf::FileIO::read(url);
        if (contents) {
            bytes = std::move(*contents);
            read = true;
        }
    }
    if (!read) {
        // An empty path has no file to inspect, so it gets its own message. For other paths
        // qv_imageReadingErrorForFile() reads the file again to find the reason. Either way the
        // caller receives an empty record, not a null pointer.
        if (error)
            *error = url.empty() ? qv_errorWithCode(QVErrorCodeImageDecodingFailed, std::string("No photo file is named"))
                                 : qv_imageReadingErrorForFile(url);
        return metadata();
    }
    return metadataWithImageData(bytes, error);
}

std::shared_ptr<QVImageMetadata> QVImageMetadata::metadataWithImageData(const pf::Data& bytes, pf::Error* error) {
    // The pixel size decides whether the bytes count as an image at all. Without one the tags are
    // not looked at, and the error is worked out from the same bytes.
    const auto pixelSize = MVImageSource::pixelSizeWithData(bytes.data(), bytes.size());
    if (!pixelSize) {
        if (error) *error = qv_imageReadingError(bytes.data(), bytes.size());
        return metadata();
    }
    // The tags are read apart from the pixel size: damaged tags leave the record without them,
    // never without the image's size.
    Value properties = MVImageProperties::propertiesFromImageData(bytes);
    // mutableDictionary() below needs a dictionary to work on, even when no tags could be read.
    if (!properties.isDictionary()) properties = Value(Dictionary{});
    Dictionary& top = properties.mutableDictionary();
    // Set after the tags were read, so the size found in the image data replaces any that the
    // properties already carried under these keys.
    top.set(Value(PixelWidthKey), Value(static_cast<std::uint64_t>(pixelSize->first)));
    top.set(Value(PixelHeightKey), Value(static_cast<std::uint64_t>(pixelSize->second)));
    return metadataWithMetadataDictionary(properties);
}

std::shared_ptr<QVImageMetadata> QVImageMetadata::metadataWithMetadata(
    const std::shared_ptr<const QVImageMetadata>& other) {
    // Values are copied on write, so the new record's sub-dictionaries are its own.
    return metadataWithMetadataDictionary(other ? other->metadataDictionary() : Value());
}

// shared_from_this() requires the record to be owned by a shared_ptr, as those made by the factory
// methods are. No new record is made: the caller shares this one.
std::shared_ptr<const QVImageMetadata> QVImageMetadata::copyMetadata() const {
    return std::static_pointer_cast<const QVImageMetadata>(shared_from_this());
}

// Needs a record owned by a shared_ptr. The copy is built from the dictionary, so setters called
// on it do not change this record.
std::shared_ptr<QVMutableImageMetadata> QVImageMetadata::mutableCopy() const {
    return QVMutableImageMetadata::metadataWithMetadata(
        std::static_pointer_cast<const QVImageMetadata>(shared_from_this()));
}

std::optional<std::string> QVImageMetadata::make() const {
    return stringIn(data()[TIFFKey], TIFFMakeKey);
}

std::optional<std::string> QVImageMetadata::model() const {
    return stringIn(data()[TIFFKey], TIFFModelKey);
}

std::optional<std::string> QVImageMetadata::software() const {
    return stringIn(data()[TIFFKey], TIFFSoftwareKey);
}

// Both entries must be present: a date without its subseconds gives no time at all.
// setOriginalTime() writes the pair together, so what it stores can be read back.
std::optional<pf::Date> QVImageMetadata::originalTime() const {
    const Value& exif = data()[ExifKey];
    auto dateTime = stringIn(exif, ExifDateTimeOriginalKey);
    auto subseconds = stringIn(exif, ExifSubsecTimeOriginalKey);
    if (!dateTime || !subseconds) return std::nullopt;
    return parseExifTime(*dateTime, *subseconds);
}

std::optional<pf::Date> QVImageMetadata::digitizedTime() const {
    const Value& exif = data()[ExifKey];
    auto dateTime = stringIn(exif, ExifDateTimeDigitizedKey);
    auto subseconds = stringIn(exif, ExifSubsecTimeDigitizedKey);
    if (!dateTime || !subseconds) return std::nullopt;
    return parseExifTime(*dateTime, *subseconds);
}

std::optional<pf::Location> QVImageMetadata::location() const {
    const Value& gps = data()[GPSKey];
    auto latitude = numberIn(gps, GPSLatitudeKey);
    auto longitude = numberIn(gps, GPSLongitudeKey);
    // A photo taken without a position fix has no location, which is not the point 0, 0.
    if (!latitude && !longitude) return std::nullopt;

    // Altitude, speed and timestamp are assigned only when their entries can be read; otherwise
    // they keep the values that pf::Location starts with.
    pf::Location location;
    // The dictionary holds magnitudes, with the hemisphere as a letter beside them: 33.5 with "S"
    // gives -33.5. Any other letter, or none, counts as north or east. If just one coordinate is
    // missing, it is taken as 0.
    location.latitude = latitude.value_or(0) * (stringIn(gps, GPSLatitudeRefKey) == "S" ? -1 : 1);
    location.longitude = longitude.value_or(0) * (stringIn(gps, GPSLongitudeRefKey) == "W" ? -1 : 1);
    if (auto altitude = numberIn(gps, GPSAltitudeKey)) {
        // The altitude reference is a number, not a letter: 1 means below sea level, so 12 with
        // reference 1 gives -12. An absent reference counts as above.
        const Value& ref = gps[GPSAltitudeRefKey];
        location.altitude = *altitude * (ref.isNumber() && ref.doubleValue() == 1 ? -1 : 1);
    }
    // -1 marks an unknown accuracy or course. setLocation() writes these only when they are 0 or
    // more, so an unknown value stays absent through reading and writing.
    location.horizontalAccuracy = numberIn(gps, GPSDOPKey).value_or(-1);
    location.course = numberIn(gps, GPSTrackKey).value_or(-1);
    // From kilometres per hour to metres per second, the reverse of setLocation(): 36 gives 10.
    if (auto speed = numberIn(gps, GPSSpeedKey)) location.speed = *speed / 3.6;
    auto dateStamp = stringIn(gps, GPSDateStampKey);
    auto timeStamp = stringIn(gps, GPSTimeStampKey);
    if (dateStamp && timeStamp) location.timestamp = parseGPSTime(*dateStamp, *timeStamp);
    return location;
}

std::optional<std::string> QVImageMetadata::headingReference() const {
    return stringIn(data()[GPSKey], GPSImgDirectionRefKey);
}

double QVImageMetadata::headingDirection() const {
    return numberIn(data()[GPSKey], GPSImgDirectionKey).value_or(-1);
}

namespace {

// Not-a-number marks a missing side. setSize() understands the same mark and stores nothing for
// it, so a size read from one record and set on another does not turn a missing side into 0.
double side(const Value& v) {
    if (!v.isNumber()) return std::nan("");
    return v.doubleValue();
}

// The stored EXIF orientation number, 0 when absent or outside 1 ... 8 (so a damaged value never
// exchanges the sides).
std::int64_t storedOrientation(const Value& data) {
    const Value& v = data[OrientationKey];
    if (!v.isNumber()) return 0;
    const double d = v.doubleValue();
    // Written as a negated range so that not-a-number, for which every comparison is false, is
    // refused as well. The comparison with floor() refuses fractions such as 6.5, which the cast
    // would otherwise turn into 6.
    if (!(d >= 1 && d <= 8) || d != std::floor(d)) return 0;
    return static_cast<std::int64_t>(d);
}

}  // namespace

pf::Size QVImageMetadata::size() const {
    const double width = side(data()[PixelWidthKey]), height = side(data()[PixelHeightKey]);
    // Orientations above 4 turn the image by a quarter: 4000 × 3000 stored with orientation 6 is
    // shown as 3000 × 4000.
    if (storedOrientation(data()) > 4) return {height, width};
    return {width, height};
}

std::optional<QVImageOrientation> QVImageMetadata::orientation() const {
    const std::int64_t number = storedOrientation(data());
    if (number == 0) return std::nullopt;
    return QVImageOrientation::orientationWithExifOrientation(static_cast<std::int32_t>(number));
}

std::string QVImageMetadata::description() const {
    return MVStringWithFormat("<%s: %p, %s>", std::string(objectClass().name()).c_str(), static_cast<const void*>(this),
                              data().description().c_str());
}

// ---- QVMutableImageMetadata ----

std::shared_ptr<QVMutableImageMetadata> QVMutableImageMetadata::metadata() {
    return std::make_shared<QVMutableImageMetadata>();
}

// Hides the base class's method of the same name, so that the record made is of the mutable class
// and has the setters.
std::shared_ptr<QVMutableImageMetadata> QVMutableImageMetadata::metadataWithMetadataDictionary(
    const pf::Value& dictionary) {
    auto record = std::make_shared<QVMutableImageMetadata>();
    record->assign(dictionary);
    return record;
}

std::shared_ptr<QVMutableImageMetadata> QVMutableImageMetadata::metadataWithMetadata(
    const std::shared_ptr<const QVImageMetadata>& other) {
    return metadataWithMetadataDictionary(other ? other->metadataDictionary() : Value());
}

// Names the base class's factory explicitly: the result is a plain QVImageMetadata with its own
// dictionary, and later setters on this record do not show in it.
std::shared_ptr<const QVImageMetadata> QVMutableImageMetadata::copyMetadata() const {
    return QVImageMetadata::metadataWithMetadata(std::static_pointer_cast<const QVImageMetadata>(shared_from_this()));
}

// The edit works on a copy of the whole value, which is stored once the callback returns, so the
// callback should change only the dictionary it is handed. A setData() made from inside it would
// be overwritten.
void QVMutableImageMetadata::editSubdictionary(const char* key, const std::function<void(pf::Dictionary&)>& edit) {
    Value all = data();
    Dictionary& top = all.mutableDictionary();
    // Not tested for null: `key` must be one of the three sub-dictionaries that normalized()
    // guarantees.
    Value* sub = top.find(Value(key));
    edit(sub->mutableDictionary());
    setData(std::move(all));
}

namespace {

// No value removes the entry instead of storing an empty one, so the getter reports it as absent
// again.
void setOrRemove(Dictionary& d, const char* key, const std::optional<std::string>& value) {
    if (value)
        d.set(Value(key), Value(*value));
    else
        d.remove(Value(key));
}

}  // namespace

void QVMutableImageMetadata::setMake(const std::optional<std::string>& make) {
    editSubdictionary(TIFFKey, [&](Dictionary& d) { setOrRemove(d, TIFFMakeKey, make); });
}

void QVMutableImageMetadata::setModel(const std::optional<std::string>& model) {
    editSubdictionary(TIFFKey, [&](Dictionary& d) { setOrRemove(d, TIFFModelKey, model); });
}

void QVMutableImageMetadata::setSoftware(const std::optional<std::string>& software) {
    editSubdictionary(TIFFKey, [&](Dictionary& d) { setOrRemove(d, TIFFSoftwareKey, software); });
}

void QVMutableImageMetadata::setOriginalTime(const std::optional<pf::Date>& time) {
    // These stay empty when no time is given, and setOrRemove() then removes the entries, so
    // setting and clearing take the same path.
    std::optional<std::string> dateTime, subseconds;
    if (time) {
        const auto parts = split(*time, 3);
        dateTime = format(parts.first, false, "%Y:%m:%d %H:%M:%S");
        // The zeros in front matter because the digits are read as a decimal fraction: 7 ms must
        // be "007", as "7" would read back as 0.7 s.
        subseconds = MVStringWithFormat("%03lld", parts.second);
    }
    editSubdictionary(ExifKey, [&](Dictionary& d) {
        setOrRemove(d, ExifDateTimeOriginalKey, dateTime);
        setOrRemove(d, ExifSubsecTimeOriginalKey, subseconds);
        setOrRemove(d, ExifSubsecTimeKey, subseconds);
    });
    // The TIFF date goes with the original time, and SubsecTime above holds its fraction. Both are
    // changed here and left alone by setDigitizedTime(), so setting the digitized time does not
    // move them.
    editSubdictionary(TIFFKey, [&](Dictionary& d) { setOrRemove(d, TIFFDateTimeKey, dateTime); });
}

void QVMutableImageMetadata::setDigitizedTime(const std::optional<pf::Date>& time) {
    std::optional<std::string> dateTime, subseconds;
    if (time) {
        const auto parts = split(*time, 3);
        dateTime = format(parts.first, false, "%Y:%m:%d %H:%M:%S");
        subseconds = MVStringWithFormat("%03lld", parts.second);
    }
    editSubdictionary(ExifKey, [&](Dictionary& d) {
        setOrRemove(d, ExifDateTimeDigitizedKey, dateTime);
        setOrRemove(d, ExifSubsecTimeDigitizedKey, subseconds);
    });
}

void QVMutableImageMetadata::setLocation(const std::optional<pf::Location>& location) {
    editSubdictionary(GPSKey, [&](Dictionary& gps) {
        // Clears everything first because several entries below are written only under a
        // condition; an old altitude or speed would otherwise stay beside the new coordinates. GPS
        // entries not listed here are kept.
        for (const char* key :
             {GPSVersionKey, GPSTimeStampKey, GPSDateStampKey, GPSLatitudeRefKey, GPSLatitudeKey, GPSLongitudeRefKey,
              GPSLongitudeKey, GPSDOPKey, GPSAltitudeRefKey, GPSAltitudeKey, GPSSpeedRefKey, GPSSpeedKey,
              GPSTrackRefKey, GPSTrackKey, GPSImgDirectionRefKey, GPSImgDirectionKey})
            gps.remove(Value(key));
        if (!location) return;
        if (location->timestamp) {
            // Both stamps come from one rounded instant. Less than half a microsecond before
            // midnight, the time rounds up to 00:00:00.000000 and the date moves to the next day
            // with it.
            const auto parts = split(*location->timestamp, 6);
            gps.set(Value(GPSTimeStampKey),
                    Value(format(parts.first, true, "%H:%M:%S") + MVStringWithFormat(".%06lld", parts.second)));
            gps.set(Value(GPSDateStampKey), Value(format(parts.first, true, "%Y:%m:%d")));
        }
        // The sign goes into the letter and the magnitude into the number, as location() expects:
        // -33.5 becomes "S" and 33.5. Zero counts as north and east.
        gps.set(Value(GPSLatitudeRefKey), Value(location->latitude >= 0 ? "N" : "S"));
        gps.set(Value(GPSLatitudeKey), Value(std::fabs(location->latitude)));
        gps.set(Value(GPSLongitudeRefKey), Value(location->longitude >= 0 ? "E" : "W"));
        gps.set(Value(GPSLongitudeKey), Value(std::fabs(location->longitude)));
        // Negative means unknown here and for the speed and course below. Not-a-number fails the
        // comparison too, so neither is written.
        if (location->horizontalAccuracy >= 0) gps.set(Value(GPSDOPKey), Value(location->horizontalAccuracy));
        // An altitude may properly be negative, so its unknown mark is not-a-number instead: -12
        // is stored as reference 1 and 12.
        if (!std::isnan(location->altitude)) {
            gps.set(Value(GPSAltitudeRefKey), Value(location->altitude >= 0 ? 0 : 1));
            gps.set(Value(GPSAltitudeKey), Value(std::fabs(location->altitude)));
        }
        if (location->speed >= 0) {
            // "K" is the EXIF mark for kilometres per hour, hence the factor 3.6: 10 m/s is stored
            // as 36.
            gps.set(Value(GPSSpeedRefKey), Value("K"));
            gps.set(Value(GPSSpeedKey), Value(location->speed * 3.6));
        }
        if (location->course >= 0) {
            gps.set(Value(GPSTrackRefKey), Value("T"));
            gps.set(Value(GPSTrackKey), Value(location->course));
        }
    });
}

void QVMutableImageMetadata::setHeading(const std::optional<pf::Heading>& heading) {
    editSubdictionary(GPSKey, [&](Dictionary& gps) {
        gps.remove(Value(GPSImgDirectionRefKey));
        gps.remove(Value(GPSImgDirectionKey));
        if (!heading) return;
        // A negative true heading means that none is known; the magnetic one is then stored and
        // marked "M", so that headingReference() tells the two apart.
        const bool trueNorth = heading->trueHeading >= 0;
        gps.set(Value(GPSImgDirectionRefKey), Value(trueNorth ? "T" : "M"));
        gps.set(Value(GPSImgDirectionKey), Value(trueNorth ? heading->trueHeading : heading->magneticHeading));
    });
}

void QVMutableImageMetadata::setSize(pf::Size size) {
    Value all = data();
    Dictionary& top = all.mutableDictionary();
    // Removed first, so a side given as not-a-number ends up absent instead of keeping its old
    // value.
    top.remove(Value(PixelWidthKey));
    top.remove(Value(PixelHeightKey));
    // The size comes in as shown and is stored unturned: 3000 × 4000 with orientation 6 is stored
    // as 4000 × 3000, which size() turns back.
    const bool swapped = storedOrientation(all) > 4;
    const double width = swapped ? size.height : size.width, height = swapped ? size.width : size.height;
    if (!std::isnan(width)) top.set(Value(PixelWidthKey), Value(width));
    if (!std::isnan(height)) top.set(Value(PixelHeightKey), Value(height));
    setData(std::move(all));
}

void QVMutableImageMetadata::setOrientation(const std::optional<QVImageOrientation>& orientation) {
    Value all = data();
    Dictionary& top = all.mutableDictionary();
    top.remove(Value(OrientationKey));
    // 0 stands both for no orientation and for a value without an EXIF number; either way the
    // entries are removed. The stored sides are not touched, so going from 1 to 6 exchanges what
    // size() returns.
    const std::int32_t number = orientation ? orientation->exifOrientation() : 0;
    if (number != 0) top.set(Value(OrientationKey), Value(number));
    // Must come before the TIFF edit, which starts from data(): stored afterwards, this copy would
    // undo that edit. The number is kept in both places, and orientation() and size() read only
    // the top-level one.
    setData(std::move(all));
    editSubdictionary(TIFFKey, [&](Dictionary& d) {
        d.remove(Value(TIFFOrientationKey));
        if (number != 0) d.set(Value(TIFFOrientationKey), Value(number));
    });
}
