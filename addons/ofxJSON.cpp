#include "ofxJSON.h"

#include "ofLog.h"
#include "ofUtils.h"

#include <fstream>
#include <iterator>

bool ofxJSONElement::open(const std::string& filename) {
    // A file that cannot be read parses as empty text, so the parser names the failure.
    std::ifstream file(ofToDataPath(filename), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    Json::Reader reader;
    Json::Value parsed;
    if (!reader.parse(text, parsed)) {
        ofLogError("ofxJSONElement::openLocal")
            << "Unable to parse " << filename << ": " << reader.getFormattedErrorMessages();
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
