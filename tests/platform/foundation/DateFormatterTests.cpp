/*
 * Compares zone offsets, wall-clock readings, and the writing and reading of dates with Python's
 * answers instead of fixed tables. A test collects its questions as lines, has one python3 process
 * answer them all, checks that the counts match, and then walks the same lists in the same order.
 * That order is the only link between a question and its answer, so the loops that ask and the
 * loops that check must change together. Refused names, damaged zone files, strict parsing and
 * round trips are checked directly, without Python. The tests need python3 and an installed zone
 * database.
 */
#include "platform/foundation/DateFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/TimeZone.h"
#include "tests/platform/foundation/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {
namespace DateFormatterTests_ {

using pf::Date;
using pf::DateFormatter;
using pf::TimeZone;

// Python's datetime and zoneinfo (which reads the same tz database with its own code) answer a
// batch of questions, one per line: "offset ZONE SECONDS", "local ZONE TEXT" (the UTC instant of a
// zone's wall-clock "YYYY-mm-dd HH:MM:SS", earliest reading), "format ZONE SECONDS STRFTIME" and
// "parse STRPTIME|TEXT" (a text with its own offset). In formats, @MS, @XXX, @GMT, @D and @H stand
// for what strftime lacks: milliseconds, "+hh:mm" or "Z", "GMT+hh:mm", the unpadded day and hour.
constexpr const char* kReferenceScript = R"PY(
import sys, datetime, zoneinfo
out = []
for line in open(sys.argv[1], encoding='utf-8').read().split('\n'):
    if not line: continue
    kind, rest = line.split(' ', 1)
    if kind == 'offset':
        zone, t = rest.split(' ')
        d = datetime.datetime.fromtimestamp(int(t), zoneinfo.ZoneInfo(zone))
        out.append(str(int(d.utcoffset().total_seconds())))
    elif kind == 'local':
        zone, text = rest.split(' ', 1)
        d = datetime.datetime.strptime(text, '%Y-%m-%d %H:%M:%S').replace(tzinfo=zoneinfo.ZoneInfo(zone))
        out.append(str(int(d.timestamp())))
    elif kind == 'format':
        zone, t, fmt = rest.split(' ', 2)
        d = datetime.datetime.fromtimestamp(float(t), zoneinfo.ZoneInfo(zone))
        off = int(d.utcoffset().total_seconds())
        sign = '-' if off < 0 else '+'
        hhmm = '%02d:%02d' % (abs(off) // 3600, abs(off) // 60 % 60)
        fmt = fmt.replace('@MS', d.strftime('%f')[:3]).replace('@XXX', 'Z' if off == 0 else sign + hhmm)
        fmt = fmt.replace('@GMT', 'GMT' if off == 0 else 'GMT' + sign + hhmm)
        fmt = fmt.replace('@D', str(d.day)).replace('@H', str(d.hour % 12 or 12))
        # Offsets are written in hours and minutes (strftime adds the seconds of local mean times).
        fmt = fmt.replace('%z', sign + '%02d%02d' % (abs(off) // 3600, abs(off) // 60 % 60))
        out.append(d.strftime(fmt))
    elif kind == 'parse':
        fmt, text = rest.split('|', 1)
        out.append('%.3f' % datetime.datetime.strptime(text, fmt).timestamp())
print('\n'.join(out))
)PY";

// Returns the script's output split into lines, one answer per question. A failed run gives an
// empty list, so callers compare the sizes with an ASSERT before they index into it.
std::vector<std::string> askPython(const std::vector<std::string>& questions) {
    qvtest::TemporaryDirectory dir("quarvel-dates");
    std::ofstream(dir.path() / "reference.py") << kReferenceScript;
    {
        // The block closes the stream, so the questions are fully written before python3 opens the
        // file.
        std::ofstream q(dir.path() / "questions.txt");
        for (const auto& line : questions) q << line << '\n';
    }
    // Error output is joined to the normal output, so a Python traceback shows up in the failure
    // message below.
    const std::string command = "python3 '" + (dir.path() / "reference.py").string() + "' '" +
                                (dir.path() / "questions.txt").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // Closing comes after the pipe has been read to its end, since a child still writing would
    // lose its reader. pclose waits for python3 and hands back its exit status, zero only on
    // success.
    if (::pclose(pipe) != 0) {
        ADD_FAILURE() << "python3 failed: " << out;
        return {};
    }
    std::vector<std::string> answers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) answers.push_back(line);
    return answers;
}

// An unknown name is recorded as a failure with its text, and the null is still returned; the
// calling test is not stopped here.
std::shared_ptr<TimeZone> zone(const std::string& name) {
    auto z = TimeZone::timeZoneWithName(name);
    EXPECT_TRUE(z) << name;
    return z;
}

// Zones with the shapes that trip date code up: both hemispheres' daylight time, half- and
// quarter-hour offsets, a negative daylight saving (Dublin), a skipped calendar day (Apia), rules
// abolished (Sao Paulo) and changed (Casablanca), and no rules at all (UTC).
const std::vector<std::string> kZones = {
    "America/New_York", "Europe/London",     "Europe/Paris",      "Europe/Dublin",  "Australia/Sydney",
    "Asia/Kolkata",     "Asia/Kathmandu",    "America/St_Johns",  "Pacific/Apia",   "Pacific/Chatham",
    "America/Sao_Paulo", "Africa/Casablanca", "Antarctica/Troll", "America/Los_Angeles", "UTC"};

// Neighbours one second apart sit on both sides of a change: New York is at -18000 seconds at
// 1615705199 and at -14400 at 1615705200. The pair 2147483647 and 2147483648 crosses the limit of
// a signed 32-bit count.
std::vector<std::int64_t> interestingInstants() {
    std::vector<std::int64_t> instants = {
        0,           -1,          1615705199,  1615705200,  1636264799,  1636264800,  // New York 2021 changes
        1616893199,  1616893200,  1635641999,  1635642000,                            // Europe 2021 changes
        1325239199,  1325239200,                                                      // Apia skips 2011-12-30
        -2208988800, -1633280400, 946684800,   2147483647,  2147483648,  4102444800,  // 1900, 1918, 2000, 2038, 2100
        2531772000,  2550520800,  3029000400};                                        // 2050 and 2065: closing rules
    // A sweep over 1900...2100 at odd instants.
    std::uint64_t state = 23;
    // The fixed starting state gives the same instants on each run, so a failure can be repeated.
    // The shift drops the generator's weak low bits. The remainder is at most 6311433599, which
    // keeps results between -2208988800, the start of 1900, and 4102444799, the last second of
    // 2099.
    for (int i = 0; i < 160; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        instants.push_back(-2208988800 + static_cast<std::int64_t>((state >> 11) % 6311433600ull));
    }
    return instants;
}

TEST(TimeZoneTest, OffsetsMatchPythonZoneinfoAcrossZonesAndCenturies) {
    const auto instants = interestingInstants();
    std::vector<std::string> questions;
    for (const auto& name : kZones)
        for (auto t : instants) questions.push_back("offset " + name + " " + std::to_string(t));
    // 15 zones with 181 instants each make 2715 questions, which is why they go to a single
    // process rather than one each.
    const auto answers = askPython(questions);
    ASSERT_EQ(answers.size(), questions.size());
    std::size_t i = 0;
    for (const auto& name : kZones) {
        auto z = zone(name);
        ASSERT_TRUE(z);
        EXPECT_EQ(z->name(), name);
        for (auto t : instants) {
            // The instants are whole numbers far below 2^53, so the cast to double loses nothing
            // and the offsets can be compared as text.
            EXPECT_EQ(std::to_string(z->secondsFromGMT(Date{static_cast<double>(t)})), answers[i])
                << name << " at " << t;
            ++i;
        }
    }
}

// For a time that is skipped, the offset from before the change applies: 02:30 on 2021-03-14 in
// New York is read at -5 hours, giving 1615707000, which that zone's clocks show as 03:30. For a
// time that comes twice, the earlier one counts: 01:30 on 2021-11-07 is read at -4 hours, giving
// 1636263000.
TEST(TimeZoneTest, WallClockTimesIncludingSkippedAndRepeatedOnesMatchPython) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"America/New_York", "2021-03-14 01:59:59"}, {"America/New_York", "2021-03-14 02:30:00"},  // skipped
        {"America/New_York", "2021-03-14 03:00:00"}, {"America/New_York", "2021-11-07 01:30:00"},  // twice
        {"America/New_York", "2021-11-07 02:00:00"}, {"Europe/Paris", "2021-03-28 02:15:00"},
        {"Europe/Paris", "2021-10-31 02:15:00"},     {"Australia/Sydney", "2021-04-04 02:30:00"},
        {"Australia/Sydney", "2021-10-03 02:30:00"}, {"Pacific/Apia", "2011-12-30 12:00:00"},
        {"Pacific/Chatham", "2060-09-26 02:50:00"},  {"America/Los_Angeles", "2071-03-08 02:10:00"},
        {"Europe/Dublin", "2040-10-28 01:30:00"},    {"Asia/Kathmandu", "1985-12-31 23:59:59"},
        {"UTC", "1969-12-31 23:59:59"},              {"America/St_Johns", "1950-06-01 12:00:00"}};
    std::vector<std::string> questions;
    for (const auto& c : cases) questions.push_back("local " + c.first + " " + c.second);
    const auto answers = askPython(questions);
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The pattern has no offset field, so the formatter's zone alone decides which instant the
        // text means.
        DateFormatter formatter("yyyy-MM-dd HH:mm:ss", zone(cases[i].first));
        auto date = formatter.dateFromString(cases[i].second);
        ASSERT_TRUE(date) << cases[i].second;
        // The UTC case one second before 1970 gives -1, a valid instant that must not be mistaken
        // for an error value.
        EXPECT_EQ(std::to_string(static_cast<std::int64_t>(date->secondsSince1970)), answers[i])
            << cases[i].first << " " << cases[i].second;
    }
}

// Names lead to files, so those that climb out of the database, start at the root, name a folder
// or carry stray characters must all give null. /etc/localtime is refused for its form, even where
// it is a perfectly good zone file.
TEST(TimeZoneTest, RefusesNamesOutsideTheDatabaseAndFilesThatAreNoZones) {
    for (const char* name : {"", "No/Such_Zone", "../../etc/passwd", "/etc/localtime", "Europe/../../etc/passwd",
                             "Europe/", "Europe//Paris", "Europe/Paris\n", "America/New York", "."})
        EXPECT_FALSE(TimeZone::timeZoneWithName(name)) << name;

    // A database folder of damaged files: each is refused, none crashes.
    qvtest::TemporaryDirectory dir("quarvel-zones");
    std::ifstream in("/usr/share/zoneinfo/Europe/Paris", std::ios::binary);
    const std::string paris((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable source file would leave this string empty, and the cuts, the size() - 2 and
    // the write to byte 32 below all need real content.
    ASSERT_GT(paris.size(), 100u);
    std::ofstream(dir.path() / "Whole", std::ios::binary) << paris;
    std::ofstream(dir.path() / "Text", std::ios::binary) << "not a zone file";
    // The cuts fall at different depths: 4 bytes leave just the signature, 44 the first header
    // with no data behind it, and size() - 2 drops only the very end, so a reader that ignores a
    // damaged tail is caught too.
    for (std::size_t cut : {std::size_t{4}, std::size_t{44}, std::size_t{60}, paris.size() / 2, paris.size() - 2})
        std::ofstream(dir.path() / ("Cut" + std::to_string(cut)), std::ios::binary) << paris.substr(0, cut);
    std::string badCount = paris;
    // The count is stored with its high byte first, so 0x7f here claims at least 2130706432
    // transitions. A reader has to hold that against the file's size before it reserves or reads
    // anything.
    badCount[32] = '\x7f';  // an absurd number of transitions
    std::ofstream(dir.path() / "BadCount", std::ios::binary) << badCount;
    std::filesystem::create_directory(dir.path() / "Folder");

    qvtest::ScopedEnvironment env;
    env.set("TZDIR", dir.path().string());
    auto whole = TimeZone::timeZoneWithName("Whole");
    ASSERT_TRUE(whole);
    // The intact copy shows that this folder is the one being read, so the refusals after it come
    // from the damage. The instant is the first second of summer time in Paris in 2021; one second
    // earlier the offset would be 3600.
    EXPECT_EQ(whole->secondsFromGMT(Date{1616893200}), 7200);
    for (const char* name : {"Text", "Cut4", "Cut44", "Cut60", "BadCount", "Folder"})
        EXPECT_FALSE(TimeZone::timeZoneWithName(name)) << name;
    // These two names depend on the length of the installed Paris file, so they are put together
    // just as they were when written.
    EXPECT_FALSE(TimeZone::timeZoneWithName("Cut" + std::to_string(paris.size() / 2)));
    EXPECT_FALSE(TimeZone::timeZoneWithName("Cut" + std::to_string(paris.size() - 2)));
}

TEST(TimeZoneTest, FixedOffsetsLocalZoneAndEquality) {
    // 5 * 3600 + 30 * 60 is 19800 seconds, named as hours and minutes: GMT+0530. A zero offset has
    // neither sign nor digits in its name.
    auto plus = TimeZone::timeZoneForSecondsFromGMT(5 * 3600 + 30 * 60);
    EXPECT_EQ(plus->name(), "GMT+0530");
    EXPECT_EQ(plus->secondsFromGMT(Date{1e9}), 19800);
    EXPECT_EQ(TimeZone::timeZoneForSecondsFromGMT(-8 * 3600)->name(), "GMT-0800");
    EXPECT_EQ(TimeZone::timeZoneForSecondsFromGMT(0)->name(), "GMT");

    qvtest::ScopedEnvironment env;
    // The leading colon that POSIX allows in TZ is not part of the zone's name.
    env.set("TZ", ":Asia/Tokyo");
    EXPECT_EQ(TimeZone::localTimeZone()->name(), "Asia/Tokyo");
    env.set("TZ", "Asia/Kolkata");
    // The new value counts at once, so the local zone must not be kept from the call before.
    EXPECT_EQ(TimeZone::localTimeZone()->secondsFromGMT(Date{0}), 19800);

    EXPECT_TRUE(zone("Europe/Paris")->isEqual(*zone("Europe/Paris")));
    EXPECT_FALSE(zone("Europe/Paris")->isEqual(*zone("Europe/Berlin")));
    // Equality has to hold through the Value wrapper as well, not just through isEqual.
    EXPECT_EQ(pf::Value(zone("Europe/Paris")), pf::Value(zone("Europe/Paris")));
}

TEST(DateFormatterTest, WritesAsPythonStrftimeDoes) {
    struct Case {
        const char* pattern;
        const char* strftime;
    };
    // In the last pattern the doubled quote inside the quoted part is a literal apostrophe, so
    // instant 0 in UTC reads "Quarvel '70 at 00h". The pattern before it has unpadded fields and a
    // 12-hour clock where midnight is 12: "Thursday 1 January 70, 12:00 AM".
    const std::vector<Case> cases = {
        {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "%Y-%m-%dT%H:%M:%S.@MS%z"},
        {"yyyy-MM-dd'T'HH:mm:ssXXX", "%Y-%m-%dT%H:%M:%S@XXX"},
        {"EEE, dd MMM yyyy HH:mm:ss ZZZZ", "%a, %d %b %Y %H:%M:%S @GMT"},
        {"EEEE d MMMM yy, h:mm a", "%A @D %B %y, @H:%M %p"},
        {"'Quarvel '''yy' at' HH'h'", "Quarvel '%y at %Hh"},
    };
    const std::vector<std::string> zones = {"UTC", "America/New_York", "Asia/Kathmandu", "Australia/Sydney"};
    // The last value ends in 62.5 milliseconds. Python's side keeps the first three digits of
    // 062500, so the formatter must write 062 and not round up to 063.
    const std::vector<double> instants = {0, 1615705199.5, 1636264800.25, -1633280400, 4102444799.999, 1e9 + 0.0625};
    std::vector<std::string> questions;
    for (const auto& c : cases)
        for (const auto& z : zones)
            for (double t : instants) {
                char seconds[64];
                // Four decimals are needed to carry the .0625 over to Python unchanged; three
                // would already round it.
                std::snprintf(seconds, sizeof seconds, "%.4f", t);
                questions.push_back("format " + z + " " + seconds + " " + c.strftime);
            }
    const auto answers = askPython(questions);
    ASSERT_EQ(answers.size(), questions.size());
    std::size_t i = 0;
    for (const auto& c : cases)
        for (const auto& z : zones)
            for (double t : instants) {
                DateFormatter formatter(c.pattern, zone(z));
                // The index moves once per innermost step, so these three loops must nest exactly
                // as the ones that built the questions.
                const std::string& expected = answers[i++];
                EXPECT_EQ(formatter.stringFromDate(Date{t}), expected) << c.pattern << " in " << z << " at " << t;
            }
}

TEST(DateFormatterTest, ReadsTextsWithTheirOwnOffsetsAsPythonStrptimeDoes) {
    struct Case {
        const char* pattern;
        const char* strptime;
        const char* text;
    };
    // In the first case 02:30:00.125 at -0500 is 07:30:00.125 UTC, or 1615707000.125. The others
    // cover "Z", an offset with a colon, a month in lower case, and 12 AM and 12 PM, which mean
    // hours 0 and 12.
    const std::vector<Case> cases = {
        {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "%Y-%m-%dT%H:%M:%S.%f%z", "2021-03-14T02:30:00.125-0500"},
        {"yyyy-MM-dd'T'HH:mm:ssXXX", "%Y-%m-%dT%H:%M:%S%z", "1999-12-31T23:59:59Z"},
        {"yyyy-MM-dd'T'HH:mm:ssXXX", "%Y-%m-%dT%H:%M:%S%z", "2024-02-29T12:00:00+05:45"},
        {"dd MMM yyyy HH:mm:ss Z", "%d %b %Y %H:%M:%S %z", "01 jan 1900 00:00:00 +0000"},
        {"EEE, d MMMM yyyy hh:mm a Z", "%a, %d %B %Y %I:%M %p %z", "Sun, 7 November 2021 12:05 AM -0400"},
        {"EEE, d MMMM yyyy hh:mm a Z", "%a, %d %B %Y %I:%M %p %z", "Mon, 8 November 2021 12:05 PM -0500"},
    };
    std::vector<std::string> questions;
    for (const auto& c : cases) questions.push_back(std::string("parse ") + c.strptime + "|" + c.text);
    const auto answers = askPython(questions);
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The zone of the formatter does not matter when the text carries its offset.
        DateFormatter formatter(cases[i].pattern, zone("Asia/Tokyo"));
        auto date = formatter.dateFromString(cases[i].text);
        ASSERT_TRUE(date) << cases[i].text;
        char seconds[64];
        // Both sides are printed with three decimals, so they are compared as text to the
        // millisecond.
        std::snprintf(seconds, sizeof seconds, "%.3f", date->secondsSince1970);
        EXPECT_EQ(seconds, answers[i]) << cases[i].text;
    }
}

TEST(DateFormatterTest, RefusesTextsThatDoNotMatchAndPatternsItDoesNotKnow) {
    DateFormatter formatter("yyyy-MM-dd HH:mm:ss", zone("UTC"));
    // A good text comes first, to show that the refusals below are not those of a formatter that
    // refuses everything.
    ASSERT_TRUE(formatter.dateFromString("2021-02-28 23:59:59"));
    // Fields must have their full width in digits, so "2020-1-01" and "+020" fail, and the whole
    // text must be used up, so a trailing space fails. Days are checked against month and year:
    // 2021-02-29 and 2020-04-31 do not exist.
    for (const char* text : {"", "2021-02-29 00:00:00", "2020-13-01 00:00:00", "2020-00-10 00:00:00",
                             "2020-01-01 24:00:00", "2020-01-01 23:60:00", "2020-01-01 23:00:60",
                             "2020-01-01 23:00:00 ", "2020-01-01T23:00:00", "20-01-01 23:00:00",
                             "2020-1-01 23:00:00", "2020-01-01 23:00", "+020-01-01 23:00:00", "2020-04-31 10:00:00"})
        EXPECT_FALSE(formatter.dateFromString(text)) << '"' << text << '"';
    EXPECT_TRUE(formatter.dateFromString("2020-02-29 00:00:00"));  // a leap day

    DateFormatter unknown("yyyy-MM-dd G", zone("UTC"));  // eras are not written by this formatter
    // One unknown letter disables the whole pattern: writing gives an empty text and reading gives
    // nothing, rather than a result with that field left out.
    EXPECT_FALSE(unknown.isSupportedFormat());
    EXPECT_EQ(unknown.stringFromDate(Date{0}), "");
    EXPECT_FALSE(unknown.dateFromString("1970-01-01 AD"));

    // Written text reads back to the same instant, to the millisecond, in every zone (since the
    // local mean times of the 19th century, offsets are whole minutes, as the text writes them).
    DateFormatter full("yyyy-MM-dd'T'HH:mm:ss.SSSXXX", nullptr);
    for (const auto& name : kZones) {
        // The formatter was built without a zone and gets one here before each use; the same
        // object serves all zones.
        full.setTimeZone(zone(name));
        // -631152000.5 is half a second before 1950, so the whole seconds must be rounded down:
        // cutting toward zero would leave -500 milliseconds. The two instants around 1636264800
        // fall in New York's repeated hour, where only the written offset tells 01:59:59.999-04:00
        // from 01:00:00.000-05:00.
        for (double t : {-631152000.5, 0.0, 1636264799.999, 1636264800.0, 4102444800.75}) {
            auto back = full.dateFromString(full.stringFromDate(Date{t}));
            ASSERT_TRUE(back) << name << " " << full.stringFromDate(Date{t});
            EXPECT_NEAR(back->secondsSince1970, t, 1e-3) << name;
        }
    }
    // NaN has no calendar date, so the answer is an empty text.
    EXPECT_EQ(full.stringFromDate(Date{std::nan("")}), "");

    // Far from 1970 a double holds no microseconds: the milliseconds read are the ones written.
    const std::vector<std::pair<const char*, const char*>> farOff = {
        {"America/New_York", "7021-03-14T03:30:00.124-04:00"},
        {"America/New_York", "9999-12-31T18:59:59.999-05:00"},
        {"UTC", "0002-01-01T00:00:00.001Z"}};
    for (const auto& [zoneName, text] : farOff) {
        full.setTimeZone(zone(zoneName));
        auto date = full.dateFromString(text);
        ASSERT_TRUE(date) << text;
        auto back = full.dateFromString(full.stringFromDate(*date));
        ASSERT_TRUE(back) << text;
        // Around the year 7021 neighbouring doubles are about 30 microseconds apart, so .124 may
        // be stored slightly low. Simply cutting the digits could then write .123 and lose another
        // millisecond with each pass, which would make these two texts differ.
        EXPECT_EQ(full.stringFromDate(*back), full.stringFromDate(*date)) << text;
        // The tolerance of 0.1 milliseconds leaves room for that spacing but not for one lost
        // millisecond.
        EXPECT_NEAR(back->secondsSince1970, date->secondsSince1970, 1e-4) << text << " wrote " << full.stringFromDate(*date);
    }
}

}  // namespace DateFormatterTests_
}  // namespace
