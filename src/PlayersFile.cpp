#include "PlayersFile.h"

#include "ofAddressSpace.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofSoundStream.h"
#include "ofTerminationSignals.h"
#include "ofxJSON.h"

#include <iostream>
#include <new>
#include <string_view>

namespace {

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

// What one more player may take beside the running program's reserve: the record with a large
// portrait in the two copies the scratch record and the list keep. Reading stops, with one line,
// before a player that would leave less.
constexpr std::size_t playerNeed = std::size_t(32) << 20;

class PlayersFileReader {
  public:
    PlayersFileReader(SharedData& shared, const std::string& fileName) : shared(shared), fileName(fileName) {}

    void read() {
        // A program asked to end has no use for its players; each step below asks again, so the
        // reading ends soon after a signal, however long the file.
        if (ofTerminationSignals::logCaught()) {
            return;
        }
        ofxJSONElement document;
        if (!document.open(fileName) || ofTerminationSignals::logCaught()) {
            return;
        }
        logDocument(document);

        const Json::Value& root = document;
        if (root.isNull()) {
            return;
        }
        if (!root.isObject()) {
            report() << "the document is " << describe(root) << ", not an object: no players read";
            return;
        }
        const Json::Value& entries = root["Users"];
        if (entries.isObject()) {
            report() << "\"Users\" is an object, not an array: no players read";
            return;
        }
        // The microphone, opened after the players, is worth more than the last of many players:
        // room is kept for it, where it would fit at all.
        const std::size_t keptForTheMicrophone =
            ofAddressSpace::hasRoomBesideReserve(playerNeed + ofSoundStream::memoryNeed)
                ? ofSoundStream::memoryNeed
                : 0;
        for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
            if (ofTerminationSignals::logCaught()) {
                return;
            }
            if (!ofAddressSpace::hasRoomBesideReserve(playerNeed + keptForTheMicrophone)) {
                reportNoMemoryFor(i);
                return;
            }
            const Json::Value& entry = entries[i];
            // A null entry reads like an entry whose members are all missing.
            if (!entry.isObject() && !entry.isNull()) {
                report() << "player entry " << i << " is " << describe(entry) << ", not an object: skipped";
                continue;
            }
            if (!readPlayer(entry, i)) {
                reportNoMemoryFor(i);
                return;
            }
        }
    }

  private:
    // The reader's own complaints go to the log's errors, so standard output carries only the lines
    // the players file is known for.
    ofLogError report() { return ofLogError(fileName); }

    void reportNoMemoryFor(Json::ArrayIndex index) {
        report() << "no memory left for player entry " << index
                 << ": it and the entries after it are not read";
    }

    void logDocument(const ofxJSONElement& document) {
        try {
            const std::string text = document.getRawString(true);
            ofLogNotice("SoundWheelState::setup") << text;
        } catch (const std::bad_alloc&) {
            report() << "no memory left to write the document to the log";
        }
    }

    // False when memory ran out before the player was added; the players before it stay, and the
    // scratch record gives up its portrait, so what memory is left goes to the rest of start-up.
    bool readPlayer(const Json::Value& entry, Json::ArrayIndex index) {
        try {
            addPlayer(entry, index);
            return true;
        } catch (const std::bad_alloc&) {
            shared.loadingUser.portrait.clear();
            return false;
        }
    }

    void addPlayer(const Json::Value& entry, Json::ArrayIndex index) {
        // No blank picture first: a load either fills it or leaves it empty.
        ofImage portrait;
        const std::string name = memberText(entry, "name", index);
        const bool loaded = loadPortrait(portrait, name);
        // A signal that came while the portrait was looked up left it unread: the program is ending,
        // and the player is neither added nor said to have no portrait.
        if (!loaded && ofTerminationSignals::logCaught()) {
            return;
        }
        if (loaded) {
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
        if (leadsOutOfPortraits(name)) {
            report() << "the name \"" << name << "\" would lead out of portraits/: portrait not looked up";
            return false;
        }
        return portrait.loadImage("portraits/" + name + ".jpg");
    }

    // The name becomes part of a path below portraits/, and may name a file in a folder there; it
    // must not climb out of it, start from the root or hide a NUL that would end the path early.
    static bool leadsOutOfPortraits(const std::string& name) {
        const std::string_view path = name;
        if (path.find('\0') != std::string_view::npos || path.find_first_of("/\\") == 0) {
            return true;
        }
        const std::string_view separators = "/\\";
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t end = std::min(path.find_first_of(separators, start), path.size());
            const bool lastSegment = end == path.size();
            // The last one is followed by ".jpg", so ".." there names a file.
            if (!lastSegment && path.substr(start, end - start) == "..") {
                return true;
            }
            start = end + 1;
        }
        return false;
    }

    std::string memberText(const Json::Value& entry, const char* member, Json::ArrayIndex index) {
        if (!entry.isObject()) {
            return "";
        }
        const Json::Value& value = entry[member];
        if (value.isArray() || value.isObject()) {
            report() << "\"" << member << "\" of player entry " << index << " is " << describe(value)
                     << ", read as empty text";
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
