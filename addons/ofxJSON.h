#pragma once
#include <json/json.h>

#include <string>

// A JSON document read from a file.
class ofxJSONElement : public Json::Value {
  public:
    ofxJSONElement() = default;

    // A relative name is read from the data folder. Comments are accepted, and so is a leading
    // UTF-8 byte-order mark. A file that is missing, empty or not valid JSON logs the parser's
    // messages, leaves the document null and returns false; so does a directory, FIFO or device
    // (read as missing, never waited on) and a file too large or nested too deep to read.
    bool open(const std::string& filename);

    // Indented by jsoncpp's styled writer, or compact on one line.
    std::string getRawString(bool pretty = true) const;
};
