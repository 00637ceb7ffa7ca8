/*
 * Tests that ofxJSONElement opens JSON files from a private temporary data folder, and that it
 * renders documents as text. The fixture writes each test's files first, then opens them by
 * relative name or full path. It can capture standard error during open() so the parser's logged
 * message can be checked exactly. Failed opens must log one error and leave the element null, even
 * after an earlier successful open.
 */
#include "ofxJSON.h"

#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A data folder of its own, so the tests control exactly which files exist.
class JsonFileTest : public ::testing::Test {
  protected:
    void write(const std::string& name, const std::string& text) { data.write(name, text); }

    // Opens the file and returns what went to standard error.
    std::string openCapturingErrors(ofxJSONElement& document, const std::string& name, bool& opened) {
        ::testing::internal::CaptureStderr();
        // The result is stored before the capture ends, so a caller gets both the success flag and
        // the logged text from one call.
        opened = document.open(name);
        return ::testing::internal::GetCapturedStderr();
    }

    TempDataFolder data{"json_test"};
};

// The second player's name is the number 7, which makes the test check that asString() converts
// numbers to text instead of failing.
constexpr const char* playersText = R"({
    "Users": [
        {"name": "Ada", "shape": "heart", "color": "Red"},
        {"name": 7, "shape": "CIRCLE", "color": "light blue"}
    ]
})";

TEST_F(JsonFileTest, ReadsARelativeNameFromTheDataFolder) {
    write("Users.json", playersText);
    ofxJSONElement document;
    bool opened = false;
    EXPECT_EQ(openCapturingErrors(document, "Users.json", opened), "");
    ASSERT_TRUE(opened);
    ASSERT_EQ(document["Users"].size(), 2u);
    EXPECT_EQ(document["Users"][0]["name"].asString(), "Ada");
    EXPECT_EQ(document["Users"][1]["name"].asString(), "7");
    EXPECT_EQ(document["Users"][1]["color"].asString(), "light blue");
    // A key absent from an object reads as an empty string rather than throwing.
    EXPECT_EQ(document["Users"][0]["missing"].asString(), "");
}

TEST_F(JsonFileTest, ReadsAnAbsolutePathAsItIs) {
    write("elsewhere.json", "[1, 2]");
    ofxJSONElement document;
    ASSERT_TRUE(document.open(data.file("elsewhere.json")));
    EXPECT_EQ(document.size(), 2u);
}

TEST_F(JsonFileTest, CommentsInBothFormsGiveTheSameDocument) {
    write("plain.json", playersText);
    write("commented.json", std::string("// players\n/* written by hand */\n") +
                                R"({
    "Users": [ // first the one with a name
        {"name": "Ada", "shape": "heart", /* inline */ "color": "Red"},
        {"name": 7, "shape": "CIRCLE", "color": "light blue"}
    ]
})");
    ofxJSONElement plain, commented;
    ASSERT_TRUE(plain.open("plain.json"));
    ASSERT_TRUE(commented.open("commented.json"));
    // Comparing as Json::Value checks only the parsed values, so this passes only if the line
    // comments and block comments were skipped without changing the data.
    EXPECT_EQ(static_cast<const Json::Value&>(commented), static_cast<const Json::Value&>(plain));
}

TEST_F(JsonFileTest, NullDocumentOpensAsNull) {
    write("null.json", "null");
    ofxJSONElement document;
    ASSERT_TRUE(document.open("null.json"));
    EXPECT_TRUE(document.isNull());
    // Indexing a null document gives an empty value, whose size is 0.
    EXPECT_EQ(document["Users"].size(), 0u);
}

struct UnreadableCase {
    const char* label;
    const char* fileText; // nullptr: the file does not exist
    const char* expectedLine;
};

class UnreadableFileTest : public JsonFileTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, LogsTheParserMessagesAndFails) {
    const UnreadableCase& c = GetParam();
    // With a null text no file is written, so the "missing" case opens a file that does not exist.
    if (c.fileText) {
        write("Users.json", c.fileText);
    }
    ofxJSONElement document;
    // Starting at true means the EXPECT_FALSE below can only pass if open() itself returned false.
    bool opened = true;
    // The whole captured standard error must equal the expected text, so any extra logging fails
    // the test.
    EXPECT_EQ(openCapturingErrors(document, "Users.json", opened), c.expectedLine);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(document.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    MissingEmptyOrInvalid, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"missing", nullptr,
                       "[ error ] ofxJSONElement::openLocal: Unable to parse Users.json: * Line 1, Column 1\n"
                       "  Syntax error: value, object or array expected.\n\n"},
        UnreadableCase{"empty", "",
                       "[ error ] ofxJSONElement::openLocal: Unable to parse Users.json: * Line 1, Column 1\n"
                       "  Syntax error: value, object or array expected.\n\n"},
        UnreadableCase{
            "missingComma", "{\"Users\": [1 2]}",
            "[ error ] ofxJSONElement::openLocal: Unable to parse Users.json: * Line 1, Column 14\n"
            "  Missing ',' or ']' in array declaration\n\n"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.label); });

TEST_F(JsonFileTest, AFailedOpenForgetsTheDocumentBefore) {
    write("good.json", playersText);
    write("bad.json", "{");
    ofxJSONElement document;
    ASSERT_TRUE(document.open("good.json"));
    ::testing::internal::CaptureStderr();
    // Standard error is captured here only to keep the parser's message out of the test output.
    EXPECT_FALSE(document.open("bad.json"));
    ::testing::internal::GetCapturedStderr();
    // The earlier two-player document must not survive a failed open.
    EXPECT_TRUE(document.isNull());
}

TEST(JsonRawString, PrettyIsTheStyledWriterAndCompactIsOneLine) {
    ofxJSONElement document;
    document["Users"][0]["name"] = "Ada";
    document["Users"][0]["shape"] = "heart";
    // The styled form indents each level by three spaces and ends with a newline.
    EXPECT_EQ(document.getRawString(), "{\n"
                                       "   \"Users\" : [\n"
                                       "      {\n"
                                       "         \"name\" : \"Ada\",\n"
                                       "         \"shape\" : \"heart\"\n"
                                       "      }\n"
                                       "   ]\n"
                                       "}\n");
    // Even the one-line form ends with a newline.
    EXPECT_EQ(document.getRawString(false), "{\"Users\":[{\"name\":\"Ada\",\"shape\":\"heart\"}]}\n");
}

TEST(JsonRawString, NullDocumentWritesNull) {
    ofxJSONElement document;
    // A default-constructed element is null and is written as the literal null.
    EXPECT_EQ(document.getRawString(), "null\n");
}

} // namespace
