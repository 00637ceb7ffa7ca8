#include "PlayersFile.h"

#include "ofImage.h"
#include "ofLog.h"
#include "ofxJSON.h"

#include <iostream>
#include <new>
#include <string_view>
#include <sys/mman.h>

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

// What start-up needs after the players, with room to spare: the sound server's client alone maps a
// 64 MiB pool, and every thread its stack.
constexpr std::size_t headroomBytes = std::size_t(128) << 20;

// Memory held back while the players are read, mapped but never touched, so it costs address space
// and no pages: when their portraits use up the rest, it is given back, and the rest of start-up
// (the menu's pictures, the modes, the threads of sound and camera) still has room to run on.
// Mapped rather than allocated, so no allocator (a sanitizer's among them) does work for it.
class Headroom {
  public:
    explicit Headroom(std::size_t bytes)
        : bytes(bytes), at(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    }
    ~Headroom() { release(); }
    Headroom(const Headroom&) = delete;
    Headroom& operator=(const Headroom&) = delete;

    void release() {
        if (at != MAP_FAILED) {
            munmap(at, bytes);
        }
        at = MAP_FAILED;
    }

  private:
    std::size_t bytes;
    void* at;
};

class PlayersFileReader {
  public:
    PlayersFileReader(SharedData& shared, const std::string& fileName) : shared(shared), fileName(fileName) {}

    void read() {
        ofxJSONElement document;
        if (!document.open(fileName)) {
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
        for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
            const Json::Value& entry = entries[i];
            // A null entry reads like an entry whose members are all missing.
            if (!entry.isObject() && !entry.isNull()) {
                report() << "player entry " << i << " is " << describe(entry) << ", not an object: skipped";
                continue;
            }
            if (!readPlayer(entry, i)) {
                headroom.release();
                report() << "no memory left for player entry " << i
                         << ": it and the entries after it are not read";
                return;
            }
        }
    }

  private:
    // The reader's own complaints go to the log's errors, so standard output carries only the lines
    // the players file is known for.
    ofLogError report() { return ofLogError(fileName); }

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
    Headroom headroom{headroomBytes};
};

} // namespace

void readPlayersFile(SharedData& shared, const std::string& fileName) {
    PlayersFileReader(shared, fileName).read();
}
