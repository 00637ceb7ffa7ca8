#include "ofxJSON.h"

#include "ofFile.h"
#include "ofLog.h"
#include "ofUtils.h"

#include <cstring>
#include <exception>
#include <new>

namespace {

// Far above any real players file and the 20 MB of the largest one tested, yet a runaway file stops
// here: every player costs start-up a file lookup and lines of output, and a 50 MB file of small
// entries took half a minute on a desktop, far longer on the board.
constexpr std::size_t largestDocument = std::size_t(32) << 20;
const char* const largestDocumentText = "32 MiB";

// Editors on some systems start UTF-8 text with it; the parser would take it for a syntax error.
const char utf8ByteOrderMark[] = "\xEF\xBB\xBF";

const char* const noMemory = "no memory left to read it";

// What the parser throws (nesting deeper than it allows, no memory left) reads like its own errors.
bool parse(const std::string& text, Json::Value& parsed, std::string& errors) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const std::size_t markLength = std::strlen(utf8ByteOrderMark);
    if (text.compare(0, markLength, utf8ByteOrderMark) == 0) {
        begin += markLength;
    }
    try {
        Json::Reader reader;
        if (reader.parse(begin, end, parsed)) {
            return true;
        }
        errors = reader.getFormattedErrorMessages();
    } catch (const std::bad_alloc&) {
        errors = noMemory;
    } catch (const std::exception& e) {
        errors = e.what();
    } catch (...) {
        errors = "the parser failed";
    }
    return false;
}

} // namespace

bool ofxJSONElement::open(const std::string& filename) {
    // A file that is missing, or not a regular file, parses as empty text, so the parser names the
    // failure.
    Json::Value parsed;
    std::string errors;
    ofFileBytes file;
    try {
        file = ofReadRegularFile(ofToDataPath(filename), largestDocument);
    } catch (const std::bad_alloc&) {
        file.outcome = ofFileBytes::Unreadable;
        errors = noMemory;
    }
    bool parsedWell = false;
    switch (file.outcome) {
    case ofFileBytes::TooLarge:
        errors = std::string("larger than ") + largestDocumentText + ", not read";
        break;
    case ofFileBytes::Unreadable:
        if (errors.empty())
            errors = "the file could not be read";
        break;
    default:
        parsedWell = parse(file.bytes, parsed, errors);
        break;
    }
    if (!parsedWell) {
        ofLogError("ofxJSONElement::openLocal") << "Unable to parse " << filename << ": " << errors;
        Json::Value::operator=(Json::Value());
        return false;
    }
    Json::Value::operator=(std::move(parsed));
    return true;
}

std::string ofxJSONElement::getRawString(bool pretty) const {
    if (pretty) {
        return Json::StyledWriter().write(*this);
    }
    return Json::FastWriter().write(*this);
}
