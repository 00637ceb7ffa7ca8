/*
 * Checks the logging calls: the notice threshold they start with, the padded level tag and
 * optional module prefix on each line, which levels go to standard error, module thresholds that
 * override the global one in either direction, and that streamed values are left unformatted when
 * a line is dropped. Each test reads what the fixture's capture collected. TearDown puts the
 * global threshold back to notice, which TheDefaultLevelIsNotice needs whatever test ran before
 * it.
 */
#include "OutputCapture.h"
#include "ofLog.h"

#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

// Captures both standard streams for the length of a test and restores the default level after it.
class LogTest : public ::testing::Test {
  protected:
    void TearDown() override { ofSetLogLevel(OF_LOG_NOTICE); }

    // Belongs to the fixture, so each test reads only its own output: out() and err() give the two
    // streams, and text() is read as all that was printed on either.
    OutputCapture output;
};

TEST_F(LogTest, TheDefaultLevelIsNotice) {
    EXPECT_EQ(ofGetLogLevel(), OF_LOG_NOTICE);
    ofLogVerbose() << "hidden";
    ofLogNotice() << "shown";
    EXPECT_EQ(output.out(), "[notice ] shown\n");
}

TEST_F(LogTest, EachLevelHasItsPaddedNameAndItsStream) {
    struct Case {
        void (*log)();
        std::string line;
        bool toStandardError;
    };
    // Every tag is seven characters wide between the brackets, e.g. "notice " and " error ". A
    // module name is followed by ": ", ofLog() without a level logs at notice, extra arguments
    // fill a printf-style format, and a lone std::string is printed as it is.
    const Case cases[] = {
        {[] { ofLogVerbose("ofAppRunner") << "sighandler caught: " << 2; },
         "[verbose] ofAppRunner: sighandler caught: 2\n", false},
        {[] { ofLogNotice() << "plain"; }, "[notice ] plain\n", false},
        {[] { ofLog() << "no level given"; }, "[notice ] no level given\n", false},
        {[] { ofLogWarning("mod") << 3 << " items, " << 1.5f; }, "[warning] mod: 3 items, 1.5\n", false},
        {[] { ofLog(OF_LOG_WARNING, "State machine update called with no state set"); },
         "[warning] State machine update called with no state set\n", false},
        {[] { ofLogError("ofImage") << "loadImage(): couldn't load image from \"x.png\""; },
         "[ error ] ofImage: loadImage(): couldn't load image from \"x.png\"\n", true},
        {[] { ofLog(OF_LOG_ERROR, "No state with name: %s.  Set it", "rhythm"); },
         "[ error ] No state with name: rhythm.  Set it\n", true},
        {[] { ofLog(OF_LOG_ERROR) << "stream form"; }, "[ error ] stream form\n", true},
        {[] { ofLog(OF_LOG_NOTICE, std::string("100% a text, not a format")); },
         "[notice ] 100% a text, not a format\n", false},
        {[] { ofLogFatalError("ofAppRunner") << "no display"; }, "[ fatal ] ofAppRunner: no display\n", true},
    };
    ofSetLogLevel(OF_LOG_VERBOSE);
    for (const Case& c : cases) {
        output.clear();
        c.log();
        EXPECT_EQ(c.toStandardError ? output.err() : output.out(), c.line);
        // The other stream stays empty: verbose, notice and warning lines go only to standard
        // output, and error and fatal lines only to standard error.
        EXPECT_EQ(c.toStandardError ? output.out() : output.err(), "");
    }
}

TEST_F(LogTest, AMessageBelowTheLevelIsNotPrinted) {
    const ofLogLevel levels[] = {OF_LOG_VERBOSE, OF_LOG_NOTICE,      OF_LOG_WARNING,
                                 OF_LOG_ERROR,   OF_LOG_FATAL_ERROR, OF_LOG_SILENT};
    for (ofLogLevel threshold : levels) {
        ofSetLogLevel(threshold);
        for (ofLogLevel level : levels) {
            output.clear();
            ofLog(level) << "m";
            bool printed = !output.text().empty();
            // Silent never prints: at the silent threshold every level is dropped, and a silent
            // message is dropped even at verbose. E.g. error at a warning threshold prints, while
            // warning at an error threshold does not.
            EXPECT_EQ(printed, level >= threshold && level != OF_LOG_SILENT)
                << "level " << level << " at threshold " << threshold;
        }
    }
}

TEST_F(LogTest, AModuleLevelOverridesTheGlobalLevelForThatModuleOnly) {
    ofSetLogLevel(OF_LOG_VERBOSE);
    ofSetLogLevel("ofThread", OF_LOG_ERROR);
    EXPECT_EQ(ofGetLogLevel("ofThread"), OF_LOG_ERROR);
    EXPECT_EQ(ofGetLogLevel("ofxCvPiCam"), OF_LOG_VERBOSE);

    ofLogWarning("ofThread") << "quiet";
    ofLogNotice("ofxCvPiCam") << "loud";
    ofLogVerbose() << "global";
    ofLogError("ofThread") << "kept";
    EXPECT_EQ(output.out(), "[notice ] ofxCvPiCam: loud\n[verbose] global\n");
    EXPECT_EQ(output.err(), "[ error ] ofThread: kept\n");
}

TEST_F(LogTest, AModuleLevelCanLetMoreThroughThanTheGlobalLevel) {
    ofSetLogLevel(OF_LOG_ERROR);
    ofSetLogLevel("chatty", OF_LOG_VERBOSE);
    ofLogVerbose("chatty") << "heard";
    ofLogWarning("other") << "not heard";
    EXPECT_EQ(output.out(), "[verbose] chatty: heard\n");
}

// Counts how often the log turns it into text.
struct CountedValue {
    int* formatted;
};

std::ostream& operator<<(std::ostream& stream, const CountedValue& value) {
    ++*value.formatted;
    return stream << "value";
}

TEST_F(LogTest, ValuesAreNotFormattedWhenTheLineIsNotPrinted) {
    int formatted = 0;
    ofSetLogLevel(OF_LOG_WARNING);
    // Dropped below the warning threshold, so operator<< never runs and the count stays 0.
    ofLogVerbose() << CountedValue{&formatted};
    EXPECT_EQ(formatted, 0);
    ofLogWarning() << CountedValue{&formatted};
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(output.out(), "[warning] value\n");
}

} // namespace
