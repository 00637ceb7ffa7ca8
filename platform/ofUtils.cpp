/*
 * Process-wide helpers for random values, range mapping, ASCII upper-casing, data-path resolution
 * and elapsed time. Function-local statics hold the generator, the random test hook, the data root
 * and the clock, each built on first use, so no call order is needed. The test hooks replace the
 * unit random value and the clock reading without touching the generator or the real start time,
 * so clearing a hook returns to the untouched real state.
 */
#include "ofUtils.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <random>
#include <unistd.h>

namespace {

std::mt19937& generator() {
    // A fixed seed makes every run produce the same sequence until ofSeedRandom is called.
    static std::mt19937 engine{5489u};
    return engine;
}

std::function<float()>& testUnitSource() {
    static std::function<float()> source;
    return source;
}

// While a test source is set the generator is never advanced, so clearing the source resumes the
// sequence where it stopped.
float unitValue() {
    if (testUnitSource())
        return testUnitSource()();
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator());
}

std::string executableDirectory() {
    char buffer[PATH_MAX];
    // readlink adds no terminator; the returned length builds the string, and one byte is held
    // back. Failure gives ".", and "/opt/app/bin/quill" gives "/opt/app/bin".
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    std::string path(buffer, static_cast<std::size_t>(length));
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string& dataRoot() {
    // Computed once on first use; ofSetDataPathRoot overwrites it through the same reference.
    static std::string root = withTrailingSlash(executableDirectory() + "/data");
    return root;
}

uint64_t realNowMillis() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Separate start values keep resets under a test clock from disturbing the real start; start()
// hands back whichever one is active, so reset and read agree.
struct ElapsedClock {
    std::function<uint64_t()> testNow;
    uint64_t realStart = realNowMillis();
    uint64_t testStart = 0;

    uint64_t now() const { return testNow ? testNow() : realNowMillis(); }
    uint64_t& start() { return testNow ? testStart : realStart; }
};

ElapsedClock& elapsedClock() {
    static ElapsedClock clock;
    return clock;
}

} // namespace

float ofRandom(float max) {
    return unitValue() * max;
}

float ofRandom(float min, float max) {
    return min + unitValue() * (max - min);
}

void ofSeedRandom() {
    std::random_device device;
    // Mixing in the time keeps seeds varied where random_device is deterministic.
    generator().seed(device() ^ static_cast<unsigned>(realNowMillis()));
}

void ofSeedRandom(int seed) {
    generator().seed(static_cast<unsigned>(seed));
}

void ofSetRandomSourceForTests(std::function<float()> unit) {
    testUnitSource() = std::move(unit);
}

float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    // A zero-width input range would divide by zero, so it maps straight to outMin. Otherwise
    // ofMap(5, 0, 10, 100, 200) gives 150.
    if (std::fabs(inMax - inMin) < 1e-12f)
        return outMin;
    float mapped = (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
    if (clamp)
        mapped = std::clamp(mapped, std::min(outMin, outMax), std::max(outMin, outMax));
    return mapped;
}

std::string ofToUpper(const std::string& text) {
    std::string upper = text;
    // Bytes of UTF-8 multibyte sequences fall outside 'a'..'z' and pass through unchanged.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string ofToDataPath(const std::string& path, bool absolute) {
    // Only a leading '/' counts as absolute; anything else, the empty string included, is appended
    // to the data root.
    std::string resolved = !path.empty() && path.front() == '/' ? path : dataRoot() + path;
    if (absolute && (resolved.empty() || resolved.front() != '/')) {
        char cwd[PATH_MAX];
        // If getcwd fails, the path is returned still relative.
        if (getcwd(cwd, sizeof(cwd)))
            resolved = withTrailingSlash(cwd) + resolved;
    }
    return resolved;
}

void ofSetDataPathRoot(const std::string& root) {
    dataRoot() = withTrailingSlash(root);
}

uint64_t ofGetElapsedTimeMillis() {
    ElapsedClock& clock = elapsedClock();
    uint64_t now = clock.now();
    uint64_t start = clock.start();
    // Clamped to 0 when a test clock reads earlier than the start, since unsigned subtraction
    // would wrap.
    return now > start ? now - start : 0;
}

float ofGetElapsedTimef() {
    return static_cast<float>(ofGetElapsedTimeMillis()) / 1000.0f;
}

void ofResetElapsedTimeCounter() {
    ElapsedClock& clock = elapsedClock();
    clock.start() = clock.now();
}

void ofSetClockForTests(std::function<uint64_t()> nowMillis) {
    ElapsedClock& clock = elapsedClock();
    clock.testNow = std::move(nowMillis);
    // With testStart 0, elapsed time equals the test clock's raw value until the next reset.
    clock.testStart = 0;
}
