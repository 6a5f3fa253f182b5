/*
 * Checks how photo metadata is read into records, changed and written back: dictionaries and image
 * files go in, and typed values such as orientation, size, times and location come out. The record
 * tests build dictionaries in memory and compare both the typed getters and the raw entries under
 * {Exif}, {TIFF} and {GPS}. The file tests use exiftool as an independent second reader and
 * writer, and those that need it are skipped where it is not installed. What a record without data
 * looks like is fixed once in expectEmpty, which the dictionary, file and archive tests share.
 * Capture times are stored as local time without a zone, so the exiftool tests that check them
 * hold a TimeZone object while they run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <string>

#include "MVEngine/storage/MVImageDestination.h"
#include "app/export/QVImageMetadata.h"
#include "app/export/QVImageOrientation.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoContentEditingInput.h"
#include "platform/photos/PhotoImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {

using pf::Dictionary;
using pf::Value;

// ---- orientation ----

TEST(QVImageOrientationTest, ExifNumbersFollowTheTable) {
    // The two numberings differ: Right, for example, is 3 as an enum value but 6 in EXIF, so one
    // must never be stored where the other is expected.
    const std::pair<std::uint64_t, int> table[] = {
        {QVImageOrientationUp, 1},           {QVImageOrientationDown, 3},          {QVImageOrientationLeft, 8},
        {QVImageOrientationRight, 6},        {QVImageOrientationUpMirrored, 2},    {QVImageOrientationDownMirrored, 4},
        {QVImageOrientationLeftMirrored, 5}, {QVImageOrientationRightMirrored, 7},
    };
    // Each pair is checked in both directions, so the mapping has to be one-to-one. The optional
    // is asserted before it is dereferenced.
    for (const auto& [value, exif] : table) {
        const QVImageOrientation o = QVImageOrientation::enumWithValue(value);
        EXPECT_EQ(o.exifOrientation(), exif) << value;
        auto back = QVImageOrientation::orientationWithExifOrientation(exif);
        ASSERT_TRUE(back.has_value()) << exif;
        EXPECT_EQ(*back, o);
        // The values are the platform image's orientations.
        EXPECT_EQ(static_cast<std::uint64_t>(o.imageOrientation()), value);
    }
    // Eight entries, together with the eight pairs above, show that the map holds nothing beyond
    // the table.
    EXPECT_EQ(QVImageOrientation::exifToImageOrientationMap().count(), 8u);
    EXPECT_EQ(QVImageOrientation::enumWithValue(3).exifOrientation(), 6);
    EXPECT_EQ(QVImageOrientation::withImageOrientation(pf::ImageOrientation::Right),
              QVImageOrientation(QVImageOrientationRight));
}

// Zero is the answer for an enum value without an EXIF number, and zero is itself refused on the
// way back, so it cannot be mistaken for an orientation.
TEST(QVImageOrientationTest, NumbersOutsideTheTableHaveNoOrientation) {
    for (int exif : {0, 9, -1, 255, 65536}) EXPECT_FALSE(QVImageOrientation::orientationWithExifOrientation(exif));
    EXPECT_EQ(QVImageOrientation::enumWithValue(8).exifOrientation(), 0);
}

// ---- records ----

void expectEmpty(const QVImageMetadata& m) {
    // Even a record made from nothing holds the three sub-dictionaries, so code can index into
    // them without checking first. An assertion that fails here leaves only this helper; the
    // calling test goes on.
    for (const char* key : {"{Exif}", "{TIFF}", "{GPS}"}) {
        ASSERT_TRUE(m.data()[key].isDictionary()) << key;
        EXPECT_EQ(m.data()[key].size(), 0u) << key;
    }
    // Absence has a different mark for each kind of value: NaN for a size, -1 for a heading
    // direction, an empty optional for the rest. NaN equals nothing, itself included, so isnan is
    // the only test that works.
    EXPECT_TRUE(std::isnan(m.size().width));
    EXPECT_TRUE(std::isnan(m.size().height));
    EXPECT_FALSE(m.orientation());
    EXPECT_EQ(m.headingDirection(), -1);
    EXPECT_FALSE(m.headingReference());
    EXPECT_FALSE(m.location());
    EXPECT_FALSE(m.originalTime());
    EXPECT_FALSE(m.make());
}

TEST(QVImageMetadataTest, EmptySourcesGiveEmptyRecords) {
    expectEmpty(*QVImageMetadata::metadata());
    expectEmpty(*QVImageMetadata::metadataWithMetadataDictionary(Value()));
    expectEmpty(*QVImageMetadata::metadataWithMetadataDictionary(Value(Dictionary{})));
    expectEmpty(*QVImageMetadata::metadataWithMetadataDictionary(Value("not a dictionary")));
    expectEmpty(*QVImageMetadata::metadataWithMetadata(nullptr));

    // A failed read still returns a usable empty record, so the error object is the only sign that
    // something went wrong. Its cause carries the system's own words, and the failing path travels
    // in the user info.
    pf::Error error;
    expectEmpty(*QVImageMetadata::metadataWithImageURL("/nonexistent/photo.jpg", &error));
    EXPECT_EQ(error.domain(), QVErrorDomain);
    EXPECT_EQ(error.code(), 2);
    EXPECT_NE(qv_errorCauseDescription(error).find("No such file"), std::string::npos) << qv_errorCauseDescription(error);
    EXPECT_EQ(error.userInfo()["FailingItem"], Value("/nonexistent/photo.jpg"));
}

// The three sub-dictionaries are replaced only because their values have the wrong type. Entries
// the record does not interpret, such as {IPTC}, must survive so that they are not lost when the
// metadata is written out again.
TEST(QVImageMetadataTest, SubdictionariesOfAnotherTypeAreReplacedAndOtherEntriesKept) {
    Dictionary source{{Value("{GPS}"), Value(42)},
                      {Value("{TIFF}"), Value("text")},
                      {Value("{Exif}"), Value(pf::Array{Value(1)})},
                      {Value("{IPTC}"), Value(7)},
                      {Value("PixelWidth"), Value(10)}};
    auto m = QVImageMetadata::metadataWithMetadataDictionary(Value(source));
    for (const char* key : {"{Exif}", "{TIFF}", "{GPS}"}) EXPECT_EQ(m->data()[key], Value(Dictionary{})) << key;
    EXPECT_EQ(m->data()["{IPTC}"], Value(7));
    EXPECT_EQ(m->data()["PixelWidth"], Value(10));
}

TEST(QVImageMetadataTest, LocationsWriteAndReadBack) {
    // The expected entries are compared one by one, so an additional GPS entry goes unnoticed
    // unless it is listed as absent.
    struct Case {
        pf::Location location;
        Dictionary expected;              // GPS entries that must be written
        std::vector<const char*> absent;  // GPS entries that must not
    };
    // Signs move into reference entries and the numbers are stored as magnitudes: latitude -33.5
    // becomes "S" with 33.5, and altitude -10 becomes reference 1 with 10. Speed is converted from
    // metres per second to kilometres per hour, so 10 is stored as 36 with reference "K".
    pf::Location southWest;
    southWest.latitude = -33.5;
    southWest.longitude = -70.25;
    southWest.altitude = -10;
    southWest.horizontalAccuracy = 5;
    southWest.speed = 10;
    southWest.course = 90;
    // NaN for the altitude and any negative speed, course or accuracy mean unknown. Such values
    // are left out together with their reference entries, since a lone reference would describe a
    // number that is not there.
    pf::Location unknowns;
    unknowns.latitude = 48.1;
    unknowns.longitude = 11.5;
    unknowns.altitude = std::nan("");
    unknowns.speed = -1;
    unknowns.course = -3;
    unknowns.horizontalAccuracy = -1;
    const Case cases[] = {
        {southWest,
         {{Value("LatitudeRef"), Value("S")},
          {Value("Latitude"), Value(33.5)},
          {Value("LongitudeRef"), Value("W")},
          {Value("Longitude"), Value(70.25)},
          {Value("AltitudeRef"), Value(1)},
          {Value("Altitude"), Value(10.0)},
          {Value("DOP"), Value(5.0)},
          {Value("SpeedRef"), Value("K")},
          {Value("Speed"), Value(36.0)},
          {Value("TrackRef"), Value("T")},
          {Value("Track"), Value(90.0)}},
         {}},
        {unknowns,
         {{Value("LatitudeRef"), Value("N")}, {Value("LongitudeRef"), Value("E")}},
         {"Altitude", "AltitudeRef", "Speed", "SpeedRef", "Track", "TrackRef", "DOP", "TimeStamp"}},
    };
    for (const Case& c : cases) {
        auto m = QVMutableImageMetadata::metadata();
        m->setLocation(c.location);
        const Value& gps = m->data()["{GPS}"];
        for (const auto& [key, value] : c.expected) EXPECT_EQ(gps[key.string()], value) << key.string();
        for (const char* key : c.absent) EXPECT_TRUE(gps[key].isNil()) << key;
        auto read = m->location();
        ASSERT_TRUE(read);
        EXPECT_DOUBLE_EQ(read->latitude, c.location.latitude);
        EXPECT_DOUBLE_EQ(read->longitude, c.location.longitude);
        // Unknown values come back as -1 whatever marked them on the way in: the NaN altitude and
        // the course of -3 both read as -1.
        EXPECT_DOUBLE_EQ(read->altitude, std::isnan(c.location.altitude) ? -1 : c.location.altitude);
        EXPECT_DOUBLE_EQ(read->speed, c.location.speed < 0 ? -1 : c.location.speed);
        EXPECT_DOUBLE_EQ(read->course, c.location.course < 0 ? -1 : c.location.course);
        // The literal 5 is the accuracy of the first location, the only one with a known accuracy.
        // A new case with another accuracy needs this line changed too.
        EXPECT_DOUBLE_EQ(read->horizontalAccuracy, c.location.horizontalAccuracy < 0 ? -1 : 5);
        EXPECT_EQ(read->verticalAccuracy, -1);
    }
}

TEST(QVImageMetadataTest, LocationClearsHeadingAndNilClearsEverythingItManages) {
    auto m = QVMutableImageMetadata::metadata();
    // The first number is the true heading and wins when it is known, giving "T" and 120. With -1
    // in its place, as further down, the magnetic heading is used and the reference becomes "M".
    m->setHeading(pf::Heading{120, 118});
    EXPECT_EQ(m->headingReference(), "T");
    EXPECT_EQ(m->headingDirection(), 120);
    pf::Location l;
    l.latitude = 1;
    l.longitude = 2;
    l.timestamp = pf::Date{1700000000.25};
    // Setting a location drops the heading stored before it, so code that wants both must set the
    // location first and the heading after it.
    m->setLocation(l);
    EXPECT_FALSE(m->headingReference());
    EXPECT_EQ(m->headingDirection(), -1);

    // The heading is set again so that the nil location below has heading entries to remove as
    // well as coordinates and time.
    m->setHeading(pf::Heading{-1, 200});
    EXPECT_EQ(m->headingReference(), "M");
    EXPECT_EQ(m->headingDirection(), 200);

    // This is a copy, so the two entries added here do not reach m. A second record is built from
    // the changed dictionary instead.
    auto gps = m->data()["{GPS}"].dictionary();
    gps.set(Value("GPSVersion"), Value(pf::Array{Value(2), Value(3)}));
    gps.set(Value("MapDatum"), Value("WGS-84"));  // not managed: stays
    auto withExtra =
        QVMutableImageMetadata::metadataWithMetadataDictionary(Value(Dictionary{{Value("{GPS}"), Value(gps)}}));
    // Only entries that belong to a location or heading are removed, GPSVersion among them.
    // Clearing the whole {GPS} dictionary would lose MapDatum, which the record does not manage.
    withExtra->setLocation(std::nullopt);
    EXPECT_EQ(withExtra->data()["{GPS}"], Value(Dictionary{{Value("MapDatum"), Value("WGS-84")}}));
    EXPECT_FALSE(withExtra->location());
}

TEST(QVImageMetadataTest, TimesRoundTripAndBadTextsAreAbsent) {
    auto m = QVMutableImageMetadata::metadata();
    // The tolerance is half a millisecond because the fraction is kept to three digits: .0005 may
    // land on .000 or .001. The value 1000.999 sits just below a full second, where a slip in
    // splitting seconds from fraction would show as an error of about one second.
    for (double t : {1700000000.123, 1000.999, 1700000000.0005}) {
        m->setOriginalTime(pf::Date{t});
        m->setDigitizedTime(pf::Date{t + 1});
        ASSERT_TRUE(m->originalTime());
        EXPECT_NEAR(m->originalTime()->secondsSince1970, t, 0.0005 + 1e-9);
        EXPECT_NEAR(m->digitizedTime()->secondsSince1970, t + 1, 0.0005 + 1e-9);
        // The original time is also written to the general DateTime and SubsecTime entries. The
        // digitized time is set afterwards and is one second later, so this comparison would fail
        // if it overwrote DateTime.
        EXPECT_EQ(m->data()["{TIFF}"]["DateTime"], m->data()["{Exif}"]["DateTimeOriginal"]);
        EXPECT_EQ(m->data()["{Exif}"]["SubsecTime"], m->data()["{Exif}"]["SubsecTimeOriginal"]);
    }
    // Clearing the original time must clear the copies too, or the general entries would go on
    // stating a time that the record no longer has.
    m->setOriginalTime(std::nullopt);
    for (const char* key : {"DateTimeOriginal", "SubsecTimeOriginal", "SubsecTime"})
        EXPECT_TRUE(m->data()["{Exif}"][key].isNil()) << key;
    EXPECT_TRUE(m->data()["{TIFF}"]["DateTime"].isNil());

    struct Case {
        Value dateTime, subseconds;
        bool parses;
    };
    // Dates are checked, not normalized: 30 February does not roll over into March, and hour 24 is
    // refused. The text must match in full, so trailing words or dashes between the date parts
    // also mean no time.
    const Case cases[] = {
        {Value("2021:06:01 12:30:45"), Value("250"), true},
        {Value("2021:06:01 12:30:45"), Value("5"), true},
        {Value("2021:06:01 12:30:45"), Value(), false},  // no subseconds: no time
        {Value("2021:02:30 12:30:45"), Value("000"), false},
        {Value("2021:13:01 12:30:45"), Value("000"), false},
        {Value("2021:06:01 24:00:00"), Value("000"), false},
        {Value("2021-06-01 12:30:45"), Value("000"), false},
        {Value("2021:06:01 12:30:45 junk"), Value("000"), false},
        {Value("    :  :     :  :  "), Value("000"), false},
        {Value(20210601), Value("000"), false},
        {Value("2021:06:01 12:30:45"), Value("12a"), false},
    };
    // Nil fields are left out of the dictionary, so those cases test a missing key. Only the
    // presence of a time is compared, which keeps the result independent of the device's time
    // zone.
    for (const Case& c : cases) {
        Dictionary exif;
        if (!c.dateTime.isNil()) exif.set(Value("DateTimeOriginal"), c.dateTime);
        if (!c.subseconds.isNil()) exif.set(Value("SubsecTimeOriginal"), c.subseconds);
        auto r = QVImageMetadata::metadataWithMetadataDictionary(Value(Dictionary{{Value("{Exif}"), Value(exif)}}));
        EXPECT_EQ(r->originalTime().has_value(), c.parses) << c.dateTime.description();
    }
}

TEST(QVImageMetadataTest, GPSTimeReadsWithAndWithoutFraction) {
    // The date and the time of day come from two GPS entries and are joined as UTC. The fraction
    // is optional here, unlike the subseconds of a capture time, but the seconds are not: "12:30"
    // gives no timestamp.
    struct Case {
        const char* time;
        std::optional<double> expected;
    };
    const double base = 1622550645;  // 2021-06-01 12:30:45 UTC
    const Case cases[] = {
        {"12:30:45.500000", base + 0.5}, {"12:30:45", base}, {"12:30", std::nullopt}, {"25:00:00", std::nullopt}};
    for (const Case& c : cases) {
        // A latitude alone is enough for a location, so a bad time costs only the timestamp and
        // not the whole location.
        Dictionary gps{{Value("Latitude"), Value(1.0)},
                       {Value("DateStamp"), Value("2021:06:01")},
                       {Value("TimeStamp"), Value(c.time)}};
        auto m = QVImageMetadata::metadataWithMetadataDictionary(Value(Dictionary{{Value("{GPS}"), Value(gps)}}));
        auto location = m->location();
        ASSERT_TRUE(location);
        // Presence is asserted first, because the comparison below dereferences both optionals.
        ASSERT_EQ(location->timestamp.has_value(), c.expected.has_value()) << c.time;
        if (c.expected) {
            EXPECT_DOUBLE_EQ(location->timestamp->secondsSince1970, *c.expected) << c.time;
        }
    }
    // What setLocation writes reads back to the microsecond.
    auto m = QVMutableImageMetadata::metadata();
    pf::Location l;
    l.timestamp = pf::Date{base + 0.123456};
    m->setLocation(l);
    EXPECT_NEAR(m->location()->timestamp->secondsSince1970, base + 0.123456, 1e-6);
}

TEST(QVImageMetadataTest, SizeFollowsOrientationAndDamagedValuesAreAbsent) {
    struct Case {
        Value orientation, width, height;
        double shownWidth, shownHeight;
        std::optional<std::uint64_t> orientationValue;
    };
    const double nan = std::nan("");
    // The file stores the size before turning, while the record gives the size as shown: 4000 by
    // 3000 with orientation 6 reads as 3000 by 4000. The exchange applies to a missing side too,
    // so with no stored width the shown width is 3000 and the shown height is NaN. An orientation
    // of another type, out of range or fractional counts as absent and exchanges nothing.
    const Case cases[] = {
        {Value(6), Value(4000), Value(3000), 3000, 4000, QVImageOrientationRight},
        {Value(1), Value(4000), Value(3000), 4000, 3000, QVImageOrientationUp},
        {Value(8), Value(4000), Value(3000), 3000, 4000, QVImageOrientationLeft},
        {Value(), Value(4000), Value(3000), 4000, 3000, std::nullopt},
        {Value(9), Value(4000), Value(3000), 4000, 3000, std::nullopt},  // no exchange for a bad number
        {Value(1000), Value(4000), Value(3000), 4000, 3000, std::nullopt},
        {Value(-6), Value(4000), Value(3000), 4000, 3000, std::nullopt},
        {Value("6"), Value(4000), Value(3000), 4000, 3000, std::nullopt},
        {Value(5.5), Value(4000), Value(3000), 4000, 3000, std::nullopt},
        {Value(6), Value(), Value(3000), 3000, nan, QVImageOrientationRight},
        {Value(1), Value("wide"), Value(), nan, nan, QVImageOrientationUp},
    };
    for (const Case& c : cases) {
        // Both sides are put in first and nil ones taken out again, so that a nil in the table
        // stands for a missing entry.
        Dictionary top{{Value("PixelWidth"), c.width}, {Value("PixelHeight"), c.height}};
        if (!c.orientation.isNil()) top.set(Value("Orientation"), c.orientation);
        if (c.width.isNil()) top.remove(Value("PixelWidth"));
        if (c.height.isNil()) top.remove(Value("PixelHeight"));
        auto m = QVImageMetadata::metadataWithMetadataDictionary(Value(top));
        const pf::Size s = m->size();
        const std::string what = c.orientation.description();
        if (std::isnan(c.shownWidth)) {
            EXPECT_TRUE(std::isnan(s.width)) << what;
        } else {
            EXPECT_EQ(s.width, c.shownWidth) << what;
        }
        if (std::isnan(c.shownHeight)) {
            EXPECT_TRUE(std::isnan(s.height)) << what;
        } else {
            EXPECT_EQ(s.height, c.shownHeight) << what;
        }
        EXPECT_EQ(m->orientation().has_value(), c.orientationValue.has_value()) << what;
        if (c.orientationValue) {
            EXPECT_EQ(m->orientation()->value(), *c.orientationValue) << what;
        }
    }

    auto m = QVMutableImageMetadata::metadata();
    // The number is written at the top level and in {TIFF}, and both must agree, since a reader
    // may look at either one.
    m->setOrientation(QVImageOrientation(QVImageOrientationRight));
    EXPECT_EQ(m->data()["Orientation"], Value(6));
    EXPECT_EQ(m->data()["{TIFF}"]["Orientation"], Value(6));
    // The setter takes the shown size and undoes the turn, so a shown 3000 by 4000 is stored as
    // 4000 by 3000. It uses the orientation the record has at that moment, which is why the
    // orientation is set first.
    m->setSize({3000, 4000});
    EXPECT_EQ(m->data()["PixelWidth"], Value(4000));
    EXPECT_EQ(m->data()["PixelHeight"], Value(3000));
    // The exchange holds for an unknown side as well: the NaN width removes PixelHeight, and the
    // height of 10 goes to PixelWidth.
    m->setSize({nan, 10});
    EXPECT_TRUE(m->data()["PixelHeight"].isNil());
    EXPECT_EQ(m->data()["PixelWidth"], Value(10));
    m->setOrientation(std::nullopt);
    EXPECT_TRUE(m->data()["Orientation"].isNil());
    EXPECT_TRUE(m->data()["{TIFF}"]["Orientation"].isNil());
}

TEST(QVImageMetadataTest, CopiesAreIndependentAndArchivesKeepTheDictionary) {
    auto original = QVImageMetadata::metadataWithMetadataDictionary(
        Value(Dictionary{{Value("{TIFF}"), Value(Dictionary{{Value("Make"), Value("Acme")}})}}));
    // An immutable record can hand itself out as its own copy, because nothing can change it
    // later.
    EXPECT_EQ(original->copyMetadata().get(), original.get());
    auto mutableCopy = original->mutableCopy();
    mutableCopy->setMake("Other");
    mutableCopy->setModel("X1");
    EXPECT_EQ(original->make(), "Acme");
    EXPECT_FALSE(original->model());
    // A copy of a mutable record must be a separate object. Otherwise clearing the make below
    // would change the frozen record as well.
    auto frozen = mutableCopy->copyMetadata();
    EXPECT_NE(static_cast<const void*>(frozen.get()), static_cast<const void*>(mutableCopy.get()));
    mutableCopy->setMake(std::nullopt);
    EXPECT_EQ(frozen->make(), "Other");
    EXPECT_FALSE(mutableCopy->make());

    // The dictionary is the only property archived. The typed values are worked out from it, so
    // restoring it restores the whole record.
    EXPECT_EQ(pf::Model::propertyKeys(QVImageMetadata::staticClass()), std::vector<std::string>{"data"});
    const Dictionary archived = original->dictionaryValue();
    EXPECT_EQ(archived.get(Value("data")), original->data());
    auto restored = pf::Model::withDictionary<QVImageMetadata>(archived);
    ASSERT_TRUE(restored) << restored.error().debugDescription();
    EXPECT_TRUE((*restored)->isEqual(*original));
    // A damaged archive whose "data" lacks the sub-dictionaries is brought back to the layout.
    auto damaged = pf::Model::withDictionary<QVImageMetadata>(
        Dictionary{{Value("data"), Value(Dictionary{{Value("{GPS}"), Value(3)}})}});
    ASSERT_TRUE(damaged);
    expectEmpty(**damaged);
    EXPECT_NE(original->description().find("Acme"), std::string::npos);
}

// ---- files, against exiftool ----

std::string run(const std::string& command) {
    // Only standard output is collected, and the exit status is dropped. If the command cannot be
    // started the result is empty, which the JSON parser in the callers rejects, so the test fails
    // there.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    // A read may return less than a full buffer before the output ends, so the exact number of
    // bytes is appended and only a count of zero stops the loop.
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The shell returns zero only if exiftool was found and ran. Its output is discarded to keep the
// test log short.
bool haveExiftool() {
    return std::system("exiftool -ver > /dev/null 2>&1") == 0;
}

// Sets the device's time zone for the test's life (a POSIX rule, so no time zone data is needed).
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned. The change applies to the whole process, and tzset makes the C library take it
        // up.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // A variable that was not set before is removed rather than set to an empty text, because the
    // C library treats the two differently.
    ~TimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> previous_;
};

TEST(QVImageMetadataFileTest, ReadsWhatExiftoolWrote) {
    if (!haveExiftool()) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
    // In a POSIX rule a positive offset lies west of UTC. A zone other than UTC shows that capture
    // times are read as local while GPS times are not shifted.
    TimeZone zone("XST3");  // three hours behind UTC
    qvtest::TemporaryDirectory dir;
    // Each orientation gets a fresh copy of the fixture, because exiftool rewrites the file in
    // place.
    for (int exif = 1; exif <= 8; ++exif) {
        const auto path = dir.path() / ("o" + std::to_string(exif) + ".jpg");
        std::filesystem::copy_file(qvtest::fixturePath("photos/building.jpg"), path);
        // The -n option makes exiftool take and print plain numbers instead of words. The
        // subseconds run from 101 to 108, so each file has a capture time of its own.
        const std::string command =
            "exiftool -q -overwrite_original -n -Orientation=" + std::to_string(exif) +
            " -Make=Acme -Model=Z9 -DateTimeOriginal='2021:06:01 12:30:45' -SubSecTimeOriginal=" +
            std::to_string(100 + exif) +
            " -GPSLatitude=33.4567 -GPSLatitudeRef=S -GPSLongitude=70.125 -GPSLongitudeRef=W"
            " -GPSAltitude=12.5 -GPSAltitudeRef=1 -GPSDateStamp=2021:06:01 -GPSTimeStamp=15:30:45.5 '" +
            path.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);

        pf::Error error;
        auto m = QVImageMetadata::metadataWithImageURL(path, &error);
        EXPECT_EQ(error.code(), 0) << error.debugDescription();
        ASSERT_TRUE(m->orientation()) << exif;
        EXPECT_EQ(m->orientation()->exifOrientation(), exif);
        // EXIF orientations 5 to 8 include a quarter turn, so the stored 868 by 600 is shown as
        // 600 by 868.
        const bool turned = exif >= 5;
        EXPECT_EQ(m->size().width, turned ? 600 : 868) << exif;
        EXPECT_EQ(m->size().height, turned ? 868 : 600) << exif;
        EXPECT_EQ(m->make(), "Acme");
        EXPECT_EQ(m->model(), "Z9");
        ASSERT_TRUE(m->originalTime());
        // 12:30:45 three hours behind UTC is 15:30:45 UTC.
        EXPECT_NEAR(m->originalTime()->secondsSince1970, 1622561445 + (100 + exif) / 1000.0, 1e-6);

        // exiftool prints a JSON array with one object per file, hence the first element.
        const auto reference = nlohmann::json::parse(
            run("exiftool -n -json -GPSLatitude -GPSLongitude -GPSAltitude '" + path.string() + "'"))[0];
        auto location = m->location();
        ASSERT_TRUE(location);
        EXPECT_NEAR(location->latitude, reference["GPSLatitude"].get<double>(), 1e-6);
        EXPECT_NEAR(location->longitude, reference["GPSLongitude"].get<double>(), 1e-6);
        EXPECT_NEAR(location->altitude, reference["GPSAltitude"].get<double>(), 1e-6);
        // The signs are checked on their own as well, so the test does not rest on exiftool's way
        // of applying the S and W references.
        EXPECT_LT(location->latitude, 0);
        EXPECT_LT(location->longitude, 0);
        ASSERT_TRUE(location->timestamp);
        EXPECT_NEAR(location->timestamp->secondsSince1970, 1622561445.5, 1e-6);
    }
}

// Missing GPS data is normal for a photo, so it leaves the error untouched and the other values
// readable.
TEST(QVImageMetadataFileTest, PhotoWithoutGPSHasNoLocation) {
    pf::Error error;
    auto m = QVImageMetadata::metadataWithImageURL(qvtest::fixturePath("photos/fruits.jpg"), &error);
    EXPECT_EQ(error.code(), 0);
    EXPECT_FALSE(m->location());
    EXPECT_EQ(m->size().width, 512);
    EXPECT_EQ(m->size().height, 480);
}

TEST(QVImageMetadataFileTest, WrittenMetadataReadsBackWithExiftool) {
    if (!haveExiftool()) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
    // With local time equal to UTC, the time text expected below can be read straight from the
    // timestamp: 1622550645.25 is 12:30:45 with subseconds 250.
    TimeZone zone("UTC0");
    auto m = QVMutableImageMetadata::metadata();
    m->setMake("Acme");
    m->setSoftware("Quarvel");
    m->setOriginalTime(pf::Date{1622550645.25});
    pf::Location l;
    l.latitude = -33.5;
    l.longitude = -70.25;
    l.altitude = -10;
    m->setLocation(l);
    m->setHeading(pf::Heading{45, 40});

    // OpenCV takes rows before columns, so this is an image 48 wide and 32 high. One flat colour
    // will do, as only the metadata is compared.
    cv::Mat pixels(32, 48, CV_8UC4, cv::Scalar(40, 90, 160, 255));
    auto encoded = MVImageDestination::encode(pixels, pf::ImageOrientation::Up, "public.jpeg", m->metadataDictionary());
    ASSERT_TRUE(encoded) << encoded.error().debugDescription();
    qvtest::TemporaryDirectory dir;
    const auto path = dir.path() / "written.jpg";
    ASSERT_TRUE(pf::FileIO::writeAtomically(path, std::span<const std::uint8_t>(*encoded)));

    const auto r = nlohmann::json::parse(run("exiftool -n -json '" + path.string() + "'"))[0];
    EXPECT_EQ(r["Make"], "Acme");
    EXPECT_EQ(r["Software"], "Quarvel");
    EXPECT_EQ(r["DateTimeOriginal"], "2021:06:01 12:30:45");
    // exiftool prints this value as a bare number, and dump turns it into text for the comparison.
    EXPECT_EQ(r["SubSecTimeOriginal"].dump(), "250");
    EXPECT_NEAR(r["GPSLatitude"].get<double>(), -33.5, 1e-6);
    EXPECT_NEAR(r["GPSLongitude"].get<double>(), -70.25, 1e-6);
    EXPECT_NEAR(r["GPSAltitude"].get<double>(), -10, 1e-6);
    EXPECT_NEAR(r["GPSImgDirection"].get<double>(), 45, 1e-6);
    EXPECT_EQ(r["GPSImgDirectionRef"], "T");

    // And our reader gives back what it wrote.
    auto back = QVImageMetadata::metadataWithImageURL(path);
    ASSERT_TRUE(back->location());
    EXPECT_NEAR(back->location()->latitude, -33.5, 1e-6);
    EXPECT_NEAR(back->location()->altitude, -10, 1e-6);
    EXPECT_NEAR(back->originalTime()->secondsSince1970, 1622550645.25, 1e-6);
}

TEST(QVImageMetadataFileTest, DamagedFilesGiveErrorsOrPartialRecords) {
    qvtest::TemporaryDirectory dir;
    auto bytes = pf::FileIO::read(qvtest::fixturePath("photos/leuvenA.jpg"));
    ASSERT_TRUE(bytes);

    // Not an image at all, and an image cut inside its header: errors, empty records.
    for (std::size_t keep : {std::size_t(0), std::size_t(3), std::size_t(20)}) {
        const auto path = dir.path() / ("cut" + std::to_string(keep) + ".jpg");
        ASSERT_TRUE(pf::FileIO::writeAtomically(path, std::span<const std::uint8_t>(bytes->data(), keep)));
        pf::Error error;
        auto m = QVImageMetadata::metadataWithImageURL(path, &error);
        EXPECT_EQ(error.code(), 2) << keep;
        // The error code is the same for both kinds of failure; only the cause tells an empty file
        // from an unreadable header.
        EXPECT_EQ(qv_errorCauseDescription(error),
                  keep == 0 ? "The file is empty." : "The photo is damaged: its header cannot be read.");
        expectEmpty(*m);
    }

    // An image whose EXIF block is damaged still gives its pixel size, without an error.
    pf::Data damaged = *bytes;
    bool found = false;
    // Looks for the JPEG marker FF E1, which is followed by two length bytes and then the name
    // "Exif", hence the offset of 4. The search starts after the two bytes that open every JPEG,
    // and the bound keeps the comparison inside the data.
    for (std::size_t i = 2; i + 10 < damaged.size(); ++i) {
        if (damaged[i] == 0xFF && damaged[i + 1] == 0xE1 && std::memcmp(&damaged[i + 4], "Exif", 4) == 0) {
            // Point the first IFD far outside the block and scramble the bytes after it.
            for (std::size_t k = i + 14; k < i + 60 && k < damaged.size(); ++k) damaged[k] = 0xEE;
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << "the fixture carries EXIF";
    const auto path = dir.path() / "damaged.jpg";
    ASSERT_TRUE(pf::FileIO::writeAtomically(path, std::span<const std::uint8_t>(damaged)));
    pf::Error error;
    auto m = QVImageMetadata::metadataWithImageURL(path, &error);
    EXPECT_EQ(error.code(), 0) << error.debugDescription();
    // These numbers can only come from the image's own header, as the EXIF block no longer leads
    // to any entries.
    EXPECT_EQ(m->size().width, 751);
    EXPECT_EQ(m->size().height, 563);
}

// A library photo read the way the photo request reads it: its metadata from the content-editing
// input's file describes the image the image manager delivers.
TEST(QVImageMetadataFileTest, LibraryPhotoMetadataMatchesTheDeliveredImage) {
    if (!haveExiftool()) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
    qvtest::TemporaryDirectory dir;
    const auto file = dir.path() / "library" / "Camera Roll" / "IMG_0001.jpg";
    // The photo is in place and already turned before the library is opened, so the fetch finds
    // the final file.
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(qvtest::fixturePath("photos/leuvenA.jpg"), file);
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -n -Orientation=6 '" + file.string() + "'").c_str()), 0);
    auto library = pf::PhotoLibrary::libraryWithRootDirectory(dir.path() / "library");
    ASSERT_TRUE(library);
    auto asset = (*library)->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>().at(0);

    // The handlers below write to these locals by reference, so the test has to wait for the
    // answers before it leaves this scope.
    std::shared_ptr<QVImageMetadata> metadata;
    bool answered = false;
    asset->requestContentEditingInputWithOptions(
        Value(), [&](std::shared_ptr<pf::PhotoContentEditingInput> input, const pf::PhotoContentEditingInputInfo&) {
            // Without an input the metadata stays null but the request still counts as answered.
            // The wait then ends at once and the assertion after it reports the failure.
            if (input) metadata = QVImageMetadata::metadataWithImageURL(input->fullSizeImageURL());
            answered = true;
        });
    std::shared_ptr<pf::Image> image;
    pf::PhotoImageManager manager;
    manager.requestImageForAsset(asset, pf::PhotoImageManager::MaximumSize, pf::PhotoImageContentMode::AspectFit,
                                 nullptr, [&](std::shared_ptr<pf::Image> i, const pf::PhotoImageResultInfo& info) {
                                     // The manager may first deliver a degraded preview, whose
                                     // size would not match the metadata, so only the final image
                                     // is kept.
                                     if (!info.degraded) image = i;
                                 });
    // Both answers are awaited together while the main run loop runs, and the limit keeps a lost
    // answer from hanging the test.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return answered && image; }, 20));
    ASSERT_TRUE(metadata);
    ASSERT_TRUE(metadata->orientation());
    EXPECT_EQ(metadata->orientation()->imageOrientation(), image->orientation());
    EXPECT_EQ(metadata->size().width, image->size().width);
    EXPECT_EQ(metadata->size().height, image->size().height);
    // The asset's width is the shown one as well: the fixture's 751 by 563 pixels turned by
    // orientation 6 are 563 wide.
    EXPECT_EQ(metadata->size().width, asset->pixelWidth());
}

}  // namespace
