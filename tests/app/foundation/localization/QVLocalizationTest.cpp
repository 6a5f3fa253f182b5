/*
 * Covers the path of localized text from .strings parsing, through language fallback in a table,
 * to the shared object that hands out the tables, and then the constructors of the application's
 * errors. The parser tests work on literal text and on the bundled English files. The table tests
 * write small bundles to a temporary directory and choose the language through the LANGUAGE
 * environment variable, which the fixture saves and restores.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "MVKit/MVError.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/localization/QVStringsFile.h"
#include "platform/runtime/Injector.h"
#include "tests/support/TestSupport.h"

namespace {

// The input starts with a UTF-8 byte order mark, which must be skipped. The surrogate pair D83D
// DE00 has to be joined into one character, U+1F600, giving four UTF-8 bytes. "A" occurs twice and
// the later value wins. Empty text is a valid file with no entries.
TEST(QVStringsFileTest, ParsesPairsCommentsAndEscapes) {
    auto entries = QVStringsFile::parse(
        "\xEF\xBB\xBF/* header */\n\"A\" = \"Alpha\";\n// line\n\"Quote \\\"q\\\"\" = \"Tab\\tNew\\nline\";\n"
        "\"Euro\" = \"\\U20AC \\UD83D\\UDE00\";\"A\"=\"Again\";");
    ASSERT_TRUE(entries.ok()) << entries.error().localizedDescription();
    EXPECT_EQ(entries->at("A"), "Again");
    EXPECT_EQ(entries->at("Quote \"q\""), "Tab\tNew\nline");
    EXPECT_EQ(entries->at("Euro"), "\xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_TRUE(QVStringsFile::parse("").ok());
}

// Each sample breaks one rule, among them a missing semicolon, an unclosed string or comment, an
// unquoted key, an unknown escape, too few hex digits and a low surrogate on its own.
TEST(QVStringsFileTest, MalformedFilesAreErrorsWithTheirLine) {
    for (const char* text : {"\"A\" = \"B\"", "\"A\" \"B\";", "\"A\" = \"B", "/* open", "A = \"B\";",
                             "\"A\" = \"\\x\";", "\"A\" = \"\\U12\";", "\"A\" = \"\\UDC00\";"}) {
        auto entries = QVStringsFile::parse(text);
        ASSERT_FALSE(entries.ok()) << text;
        EXPECT_EQ(entries.error().localizedDescription().rfind("Line 1: ", 0), 0u) << text;
    }
    // The value is missing on the third line. The blank second line counts, so the reported number
    // matches what an editor shows.
    EXPECT_EQ(QVStringsFile::parse("\"A\" = \"B\";\n\n\"C\" = ;").error().localizedDescription().rfind("Line 3", 0),
              0u);
}

// The application's own tables must all parse: a broken one would show keys instead of texts.
TEST(QVStringsFileTest, TheBundlesTablesParse) {
    for (const char* table :
         {"Localizable", "LocalizableMenus", "LocalizableHelp", "LocalizableFeatures", "LocalizableToolTips"}) {
        auto path = pf::Bundle::main().pathForResource(table, "strings", "en.lproj");
        ASSERT_TRUE(path) << table;
        auto entries = QVStringsFile::readFile(*path);
        ASSERT_TRUE(entries.ok()) << entries.error().localizedDescription();
        EXPECT_FALSE(entries->empty()) << table;
    }
}

// Gives each test its own bundle with an English, a German and a broken French table. "Only
// English" is missing from the German one on purpose, to exercise the fallback.
class QVLocalizationTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        write("en", "\"Save\" = \"Save\";\n\"Unlimited\" = \"Unlimited\";\n\"Only English\" = \"English text\";\n");
        write("de", "\"Save\" = \"Sichern\";\n\"Unlimited\" = \"Unbegrenzt\";\n");
        write("fr", "\"Save\" = \"Enregistrer\"");  // malformed: no ';'
        // Copied into a string because the pointer from getenv() may become invalid once setenv()
        // changes the variable.
        if (const char* language = std::getenv("LANGUAGE")) saved_ = language;
    }
    // A variable that was not set before is removed again rather than set to an empty value, so
    // later tests see the environment as it was.
    void TearDown() override {
        if (saved_)
            setenv("LANGUAGE", saved_->c_str(), 1);
        else
            unsetenv("LANGUAGE");
    }
    void write(const std::string& language, const std::string& text) {
        std::filesystem::create_directories(bundle_.path() / (language + ".lproj"));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a table reads the file.
        std::ofstream(bundle_.path() / (language + ".lproj") / "Localizable.strings") << text;
    }
    // Sets LANGUAGE before constructing the table. The variable belongs to the whole process, so
    // the tests read from one table before they ask for the next.
    QVLocalizationTable table(const char* languages, const char* name = "Localizable") {
        setenv("LANGUAGE", languages, 1);
        return QVLocalizationTable(*pf::Bundle::atPath(bundle_.path()), name);
    }

    qvtest::TemporaryDirectory bundle_{"quarvel-strings"};
    std::optional<std::string> saved_;
};

// "de_AT" has no folder of its own and falls back to "de". Japanese has none at all, which leaves
// English as the only entry in languages().
TEST_F(QVLocalizationTableTest, TextsComeInThePreferredLanguageThenEnglishThenTheKey) {
    auto german = table("de_AT:en");
    EXPECT_EQ(german["Save"], "Sichern");
    EXPECT_EQ(german["Only English"], "English text");
    EXPECT_EQ(german["Never written"], "Never written");

    auto japanese = table("ja");
    EXPECT_EQ(japanese["Unlimited"], "Unlimited");
    EXPECT_EQ(japanese.languages(), (std::vector<std::string>{"en"}));

    // A damaged table loses nothing of the others: English stands in, then the key.
    auto french = table("fr");
    EXPECT_EQ(french["Save"], "Save");
    EXPECT_EQ(table("de", "LocalizableMenus")["Save"], "Save");  // no such table: the key
}

TEST(QVLocalizationTablesTest, OneSingletonWithTablesMadeOnce) {
    // The fresh injector makes sure that the replaced default table below stays out of the tables
    // object other tests use.
    auto previous = pf::Injector::defaultInjector();
    pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
    auto tables = pf::Injector::defaultInjector()->get<QVLocalizationTables>();
    EXPECT_EQ(tables, pf::Injector::defaultInjector()->get<QVLocalizationTables>());
    // Compares pointers, so a second read must return the table made by the first.
    EXPECT_EQ(tables->menusTable(), tables->menusTable());
    EXPECT_EQ(tables->menusTable()->tableName(), "LocalizableMenus");
    EXPECT_EQ(tables->toolTipsTable()->tableName(), "LocalizableToolTips");
    EXPECT_EQ((*tables->featuresTable())["Finalize"], "Finalize");
    auto replacement = std::make_shared<QVLocalizationTable>(pf::Bundle::main(), "LocalizableHelp");
    // A table set from outside takes the place of the default one, even though it carries another
    // table name.
    tables->setDefaultTable(replacement);
    EXPECT_EQ(tables->defaultTable(), replacement);
    pf::Injector::setDefaultInjector(previous);
}

TEST(QVErrorTest, ConstructorsCarryOneEntry) {
    auto message = qv_errorWithCode(QVErrorCodeNotFound, std::string("no file"));
    EXPECT_EQ(message.domain(), QVErrorDomain);
    EXPECT_EQ(message.code(), 4);
    EXPECT_EQ(message.userInfo()[QVInternalErrorMessageKey], pf::Value("no file"));
    EXPECT_EQ(message.userInfo().size(), 1u);

    auto none = qv_errorWithCode(QVErrorCodeCancelled, std::nullopt);
    // Leaving out the message is allowed; the entry then reads as null.
    EXPECT_TRUE(none.userInfo()[QVInternalErrorMessageKey].isNull());

    // With no underlying error given, the wrapped error still contains one, from MVErrorDomain
    // with code 9.
    auto wrapped = qv_errorWithCodeUnderlyingError(QVErrorCodeLoadingFailed, std::nullopt);
    auto underlying = mv_underlyingError(wrapped);
    // Has to be an ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(underlying);
    EXPECT_EQ(underlying->domain(), MVErrorDomain());
    EXPECT_EQ(underlying->code(), 9);

    auto listed = qv_errorWithCodeUnderlyingErrors(QVErrorCodeLoadingFailed,
                                                   std::vector<pf::Error>{pf::Error("a", 1), pf::Error("b", 2)});
    EXPECT_EQ(mv_underlyingErrors(listed)->size(), 2u);
    // Unlike the single form, a missing list is not filled in: the entry reads as null.
    EXPECT_TRUE(qv_errorWithCodeUnderlyingErrors(11, std::nullopt).userInfo()[QVUnderlyingErrorsKey].isNull());
}

}  // namespace
