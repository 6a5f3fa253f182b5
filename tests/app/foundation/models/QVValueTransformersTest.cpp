/*
 * Exercises converters between plain values (text, lists) and typed ones such as data, UUIDs,
 * colours, dates and time zones, together with the aspect-ratio enumeration. A transformer returns
 * a result that wraps a value, so there are two ways to refuse: unsuitable input to the data,
 * UUID, colour, date and time-zone ones gives a successful nil, while unknown class names and
 * malformed predicates give an error. A caller therefore has to check for both. The class-list and
 * predicate transformers work forward only.
 */
#include "app/foundation/models/QVValueTransformers.h"

#include <gtest/gtest.h>

#include "MVKit/MVVector.h"
#include "app/foundation/appearance/QVAspectRatio.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/Predicate.h"

namespace {
namespace QVValueTransformersTest_ {

pf::Data bytes(std::string_view s) {
    return pf::Data(s.begin(), s.end());
}

TEST(QVValueTransformersTest, Base64MatchesTheStandardVectorsBothWays) {
    // RFC 4648 section 10.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    const auto transformer = QVValueTransformers::qv_transformerForNSDataAsBase64();
    for (const auto& [plain, encoded] : vectors) {
        // Four bytes, as in "foob", are one full group of three and one byte left over, which
        // takes two digits and two padding signs: "Zm9v" and then "Yg==".
        EXPECT_EQ(transformer->reverseTransformedValue(pf::Value(bytes(plain))).value(), pf::Value(encoded)) << plain;
        EXPECT_EQ(transformer->transformedValue(pf::Value(encoded)).value(), pf::Value(bytes(plain))) << encoded;
    }
}

TEST(QVValueTransformersTest, Base64RefusesForeignCharactersAndNeverBreaksLines) {
    const auto transformer = QVValueTransformers::qv_transformerForNSDataAsBase64();
    // In turn: a space, a line break, a length that is not a multiple of four, padding followed by
    // a digit, a foreign sign, a single digit that carries only six of a byte's eight bits, and
    // text that goes on after the padding.
    for (const char* bad : {"Zm9v Zm9v", "Zm9v\nZm9v", "Zm9", "Zm=v", "Zm9v!A==", "Z===", "Zg==Zg=="})
        EXPECT_TRUE(transformer->transformedValue(pf::Value(bad)).value().isNil()) << bad;
    // Null passes through as null, so it stays distinct from the nil that marks refused input such
    // as a number.
    EXPECT_TRUE(transformer->transformedValue(pf::Value::null()).value().isNull());
    EXPECT_TRUE(transformer->transformedValue(pf::Value(12)).value().isNil());

    // Long enough for a line-wrapping encoder to show itself: 10000 bytes are 3333 groups of three
    // and one byte over, which gives 13336 characters. The factor 7 is odd, so the bytes run
    // through all 256 values before they repeat.
    pf::Data big(10000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    const pf::Value encoded = transformer->reverseTransformedValue(pf::Value(big)).value();
    ASSERT_TRUE(encoded.isString());
    EXPECT_EQ(encoded.asString()->find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(transformer->transformedValue(encoded).value(), pf::Value(big));
}

TEST(QVValueTransformersTest, UuidReadsEitherCaseAndWritesUpperCase) {
    const auto transformer = QVValueTransformers::qv_transformerForNSUUID();
    const pf::Value uuid = transformer->transformedValue(pf::Value("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")).value();
    ASSERT_TRUE(uuid.structValue<pf::Uuid>().has_value());
    EXPECT_EQ(transformer->reverseTransformedValue(uuid).value(), pf::Value("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    for (const pf::Value& bad : {pf::Value("not-a-uuid"), pf::Value(""), pf::Value(3)})
        EXPECT_TRUE(transformer->transformedValue(bad).value().isNil()) << bad.description();
}

TEST(QVValueTransformersTest, ColourRoundTripsEightDigitHexAndRefusesNonText) {
    const auto transformer = QVValueTransformers::qv_transformerForUIColor();
    // The digits run alpha, red, green, blue: 80 is the alpha, FF gives red 1.0, 00 is the green
    // and 33 gives blue 51/255, or 0.2.
    const pf::Value colour = transformer->transformedValue(pf::Value("#80FF0033")).value();
    const auto read = colour.structValue<pf::Color>();
    ASSERT_TRUE(read.has_value());
    EXPECT_DOUBLE_EQ(read->red, 1.0);
    EXPECT_DOUBLE_EQ(read->blue, 0x33 / 255.0);
    EXPECT_EQ(transformer->reverseTransformedValue(colour).value(), pf::Value("#80FF0033"));
    EXPECT_TRUE(transformer->transformedValue(pf::Value(0x80FF0033)).value().isNil());
    EXPECT_TRUE(transformer->transformedValue(pf::Value("#12G")).value().isNil());
}

TEST(QVValueTransformersTest, ClassListKeepsOrderAndRefusesUnknownNames) {
    const auto transformer = QVValueTransformers::qv_transformerForClassArray();
    EXPECT_FALSE(transformer->allowsReverseTransformation());
    // Classes are entered in the registry when first used, as the application does at launch.
    const pf::Class& screenEvent = QVScreenEvent::staticClass();
    const pf::Class& buttonEvent = QVButtonPressedEvent::staticClass();

    // A lone name is accepted in place of a list and gives a list of one.
    const pf::Value single = transformer->transformedValue(pf::Value("QVScreenEvent")).value();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ((*single.asArray())[0].structValue<QVClassReference>()->cls, &screenEvent);

    const pf::Value pair =
        transformer
            ->transformedValue(pf::Value(pf::Array{pf::Value("QVButtonPressedEvent"), pf::Value("QVScreenEvent")}))
            .value();
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ((*pair.asArray())[0].structValue<QVClassReference>()->cls, &buttonEvent);
    EXPECT_EQ((*pair.asArray())[1].structValue<QVClassReference>()->cls, &screenEvent);

    // These are errors and not nil, and one bad element fails the whole list, so a shortened list
    // is not returned in silence.
    EXPECT_FALSE(transformer->transformedValue(pf::Value("QVNoSuchClass")).ok());
    EXPECT_FALSE(transformer->transformedValue(pf::Value(pf::Array{pf::Value("QVScreenEvent"), pf::Value(1)})).ok());
}

TEST(QVValueTransformersTest, TypedListForwardsVectorsInOrderAndReversesOnlyBoxedLists) {
    // The encoding text names the element type and so decides how the elements are converted; here
    // each "(x, y)" text becomes a vector of two floats.
    const auto transformer = QVValueTransformers::qv_transformerForTypeArrayWithEncoding("{MVVector2=ff}");
    ASSERT_TRUE(transformer);
    const pf::Value vectors =
        transformer->transformedValue(pf::Value(pf::Array{pf::Value("(1, 2)"), pf::Value("(3, 4)")})).value();
    ASSERT_EQ(vectors.size(), 2u);
    const auto first = (*vectors.asArray())[0].structValue<MVVector2>();
    const auto second = (*vectors.asArray())[1].structValue<MVVector2>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->x, 1);
    EXPECT_EQ(first->y, 2);
    EXPECT_EQ(second->x, 3);
    EXPECT_EQ(second->y, 4);
    EXPECT_EQ(transformer->reverseTransformedValue(vectors).value(),
              pf::Value(pf::Array{pf::Value("(1, 2)"), pf::Value("(3, 4)")}));

    // Reversing needs a non-empty list whose elements are boxed vectors; an empty list, a list of
    // texts and a bare text each give nil.
    for (const pf::Value& noList :
         {pf::Value(pf::Array{}), pf::Value(pf::Array{pf::Value("(1, 2)")}), pf::Value("(1, 2)")})
        EXPECT_TRUE(transformer->reverseTransformedValue(noList).value().isNil()) << noList.description();
    // Going forward, a single element is not wrapped into a list, unlike in the class-list
    // transformer.
    EXPECT_TRUE(transformer->transformedValue(pf::Value("(1, 2)")).value().isNil());
}

TEST(QVValueTransformersTest, DateUsesItsFormatterBothWaysAndRefusesOtherValues) {
    auto formatter = std::make_shared<pf::DateFormatter>("yyyy-MM-dd'T'HH:mm:ss.SSSZ",
                                                         pf::TimeZone::timeZoneWithName("Europe/Paris"));
    auto transformer = QVValueTransformers::qv_transformerForNSDateWithFormatter(formatter);
    ASSERT_TRUE(transformer->allowsReverseTransformation());
    // 2021-03-28 03:30 in Paris is summer time (+0200), an hour after the change.
    auto date = transformer->transformedValue(pf::Value("2021-03-28T03:30:00.250+0200"));
    ASSERT_TRUE(date);
    ASSERT_TRUE(date->asDate());
    // 03:30 at +0200 is 01:30 UTC: midnight UTC that day is 1616889600, and 5400 seconds plus the
    // quarter second give this value.
    EXPECT_DOUBLE_EQ(date->asDate()->secondsSince1970, 1616895000.25);
    auto text = transformer->reverseTransformedValue(*date);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, pf::Value("2021-03-28T03:30:00.250+0200"));
    // The transformer keeps the formatter it was given.
    formatter->setTimeZone(pf::TimeZone::timeZoneWithName("UTC"));
    // The formatter object is shared, so changing its zone changes what the transformer writes.
    // The instant stays the same: 03:30 at +0200 is now written as 01:30 at +0000.
    EXPECT_EQ(*transformer->reverseTransformedValue(*date), pf::Value("2021-03-28T01:30:00.250+0000"));

    // 30 February must be refused and not carried over into March.
    for (const pf::Value& bad : {pf::Value("2021-02-30T00:00:00.000+0000"), pf::Value("yesterday"), pf::Value(3),
                                 pf::Value::null(), pf::Value()}) {
        auto result = transformer->transformedValue(bad);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isNil()) << bad.description();
    }
    EXPECT_TRUE(transformer->reverseTransformedValue(pf::Value("2021"))->isNil());
}

TEST(QVValueTransformersTest, TimeZoneReadsDatabaseNamesAndWritesTheName) {
    auto transformer = QVValueTransformers::qv_transformerForNSTimeZone();
    ASSERT_TRUE(transformer->allowsReverseTransformation());
    auto zone = transformer->transformedValue(pf::Value("America/St_Johns"));
    ASSERT_TRUE(zone);
    auto timeZone = zone->objectAs<pf::TimeZone>();
    ASSERT_TRUE(timeZone);
    // The half hour in the offset would expose rounding to whole hours, and the offset depends on
    // the date, so both a winter and a summer instant are asked for.
    EXPECT_EQ(timeZone->secondsFromGMT(pf::Date{978307200}), -(3 * 3600 + 30 * 60));  // 2001-01-01
    EXPECT_EQ(timeZone->secondsFromGMT(pf::Date{1e9}), -(2 * 3600 + 30 * 60));        // 2001-09-09, summer
    EXPECT_EQ(*transformer->reverseTransformedValue(*zone), pf::Value("America/St_Johns"));

    for (const pf::Value& bad : {pf::Value("Mars/Olympus_Mons"), pf::Value("../../../etc/passwd"), pf::Value(""),
                                 pf::Value(1), pf::Value::null()}) {
        auto result = transformer->transformedValue(bad);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isNil()) << bad.description();
    }
    // Only a time-zone object can be written back; a valid name given as text is not accepted in
    // its place.
    EXPECT_TRUE(transformer->reverseTransformedValue(pf::Value("Europe/Paris"))->isNil());
}

TEST(QVValueTransformersTest, PredicateIsForwardOnlyAndEvaluates) {
    const auto transformer = QVValueTransformers::qv_transformerForNSPredicate();
    EXPECT_FALSE(transformer->allowsReverseTransformation());
    const auto predicate = transformer->transformedValue(pf::Value("SELF > 3")).value().objectAs<pf::Predicate>();
    ASSERT_TRUE(predicate);
    EXPECT_TRUE(predicate->evaluate(pf::Value(4)).value());
    EXPECT_FALSE(predicate->evaluate(pf::Value(2)).value());
    // An unfinished comparison fails while the text is being parsed, before there is a predicate
    // to evaluate.
    EXPECT_FALSE(transformer->transformedValue(pf::Value("SELF >")).ok());
}

TEST(QVAspectRatioTest, ValuesNamesAndRatios) {
    EXPECT_EQ(QVAspectRatio::enumWithLowestValue().name(), std::optional<std::string>("QVAspectRatio1x1"));
    EXPECT_EQ(QVAspectRatio::enumWithLowestValue().aspectRatio(), 1.0);
    // Stepping follows the order of the values and ends with an empty optional after the last one;
    // it does not wrap round to the first.
    EXPECT_EQ(QVAspectRatio(QVAspectRatio16x9).enumWithNextValue()->name(),
              std::optional<std::string>("QVAspectRatio235x1"));
    EXPECT_FALSE(QVAspectRatio(QVAspectRatio235x1).enumWithNextValue().has_value());

    const std::pair<const char*, double> table[] = {{"QVAspectRatio1x1", 1.0},       {"QVAspectRatio5x4", 1.25},
                                                    {"QVAspectRatio4x3", 4.0 / 3.0}, {"QVAspectRatio3x2", 1.5},
                                                    {"QVAspectRatio16x10", 1.6},     {"QVAspectRatio16x9", 16.0 / 9.0},
                                                    {"QVAspectRatio235x1", 2.35}};
    // Stops the test if the enumeration and the table differ in length. The loop below relies on
    // the order of the rows, since it takes a row's index as the field's value, from 0 for 1x1 to
    // 6 for 235x1.
    ASSERT_EQ(QVAspectRatio::fields().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const QVAspectRatio ratio = QVAspectRatio::enumWithName(table[i].first);
        EXPECT_EQ(ratio.value(), i);
        EXPECT_EQ(ratio.aspectRatio(), table[i].second) << table[i].first;  // exact in double precision
    }
    // An unknown name throws here, where stepping past the last value only gives an empty
    // optional.
    EXPECT_THROW(QVAspectRatio::enumWithName("QVAspectRatio2x1"), std::exception);
}

}  // namespace QVValueTransformersTest_
}  // namespace
