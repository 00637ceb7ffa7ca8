#include "PlayersFile.h"

#include "ofImage.h"
#include "ofLog.h"
#include "ofxJSON.h"

#include <iostream>

namespace {

const int blankPortraitWidth = 560;
const int blankPortraitHeight = 373;

const char* describe(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue:
        return "null";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        return "a number";
    case Json::stringValue:
        return "a string";
    case Json::booleanValue:
        return "a boolean";
    case Json::arrayValue:
        return "an array";
    case Json::objectValue:
        return "an object";
    }
    return "unknown";
}

class PlayersFileReader {
  public:
    PlayersFileReader(SharedData& shared, const std::string& fileName) : shared(shared), fileName(fileName) {}

    void read() {
        ofxJSONElement document;
        if (!document.open(fileName)) {
            return;
        }
        ofLogNotice("SoundWheelState::setup") << document.getRawString(true);

        const Json::Value& root = document;
        if (root.isNull()) {
            return;
        }
        if (!root.isObject()) {
            report() << "the document is " << describe(root) << ", not an object: no players read"
                     << std::endl;
            return;
        }
        const Json::Value& entries = root["Users"];
        if (entries.isObject()) {
            report() << "\"Users\" is an object, not an array: no players read" << std::endl;
            return;
        }
        for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
            const Json::Value& entry = entries[i];
            // A null entry reads like an entry whose members are all missing.
            if (!entry.isObject() && !entry.isNull()) {
                report() << "player entry " << i << " is " << describe(entry) << ", not an object: skipped"
                         << std::endl;
                continue;
            }
            readPlayer(entry, i);
        }
    }

  private:
    std::ostream& report() { return std::cout << fileName << ": "; }

    void readPlayer(const Json::Value& entry, Json::ArrayIndex index) {
        ofImage portrait;
        portrait.allocate(blankPortraitWidth, blankPortraitHeight, OF_IMAGE_COLOR);
        const std::string name = memberText(entry, "name", index);
        if (loadPortrait(portrait, name)) {
            std::cout << "portrait for " << name << " loaded successfully" << std::endl;
        } else {
            std::cout
                << "unable to load portrait for " << name
                << ", ensure your file has a .jpg extension and the name of the file matches the name in "
                   "Users.json"
                << std::endl;
        }
        SharedData::User& user = shared.loadingUser;
        user.shape = shared.mapShape(memberText(entry, "shape", index));
        user.portrait = portrait;
        user.color = shared.mapColor(memberText(entry, "color", index));
        user.name = name;
        shared.users.push_back(user);
    }

    bool loadPortrait(ofImage& portrait, const std::string& name) {
        // The name becomes part of a path: one that could step out of portraits/ is not looked up.
        if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
            report() << "the name \"" << name << "\" cannot name a file in portraits/: portrait not looked up"
                     << std::endl;
            portrait.clear();
            return false;
        }
        return portrait.loadImage("portraits/" + name + ".jpg");
    }

    std::string memberText(const Json::Value& entry, const char* member, Json::ArrayIndex index) {
        if (!entry.isObject()) {
            return "";
        }
        const Json::Value& value = entry[member];
        if (value.isArray() || value.isObject()) {
            report() << "\"" << member << "\" of player entry " << index << " is " << describe(value)
                     << ", read as empty text" << std::endl;
            return "";
        }
        return value.asString();
    }

    SharedData& shared;
    const std::string& fileName;
};

} // namespace

void readPlayersFile(SharedData& shared, const std::string& fileName) {
    PlayersFileReader(shared, fileName).read();
}
