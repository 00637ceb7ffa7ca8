#include "OffscreenApp.h"
#include "OutputCapture.h"
#include "TempDataFolder.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofTerminationSignals.h"
#include "ofUtils.h"
#include "testApp.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const shapeStems[] = {"Circle", "Cross", "Heart", "Hexagon", "Square", "Triangle", "Asterix"};

bool samePixels(const ofImage& a, const ofImage& b) {
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() ||
        a.getImageType() != b.getImageType()) {
        return false;
    }
    const int channels = a.getImageType() == OF_IMAGE_GRAYSCALE ? 1
                         : a.getImageType() == OF_IMAGE_COLOR   ? 3
                                                                : 4;
    const std::size_t bytes =
        static_cast<std::size_t>(a.getWidth()) * static_cast<std::size_t>(a.getHeight()) * channels;
    return std::equal(a.getPixels(), a.getPixels() + bytes, b.getPixels());
}

// A square of `side` white pixels on black; its contour encloses (side - 1)^2 square pixels.
cv::Mat pictureWithSquare(int side) {
    cv::Mat picture(400, 400, CV_8UC1, cv::Scalar(0));
    picture(cv::Rect(50, 50, side, side)).setTo(255);
    return picture;
}

// Runs start-up, keeping the app readable; the runner owns it from here on.
testApp* startApp() {
    testApp* app = new testApp();
    OffscreenApp::start(app);
    return app;
}

class StartupTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(1280, 720); }
    void TearDown() override {
        OutputCapture quiet;
        OffscreenApp::finish();
    }
};

TEST_F(StartupTest, LeavesTheSharedStateAsTheModesExpectIt) {
    testApp* app;
    {
        OutputCapture quiet;
        app = startApp();
    }
    SharedData& shared = app->modeMachine.getSharedData();

    EXPECT_EQ(ofGetLogLevel(), OF_LOG_VERBOSE);
    EXPECT_EQ(ofGetLogLevel("ofThread"), OF_LOG_ERROR);

    EXPECT_EQ(shared.camWidth, 320);
    EXPECT_EQ(shared.camHeight, 240);
    EXPECT_EQ(shared.counter.load(), 0);
    EXPECT_FALSE(shared.cursorHidden);
    EXPECT_FALSE(shared.showNames);
    EXPECT_FALSE(shared.debug);
    EXPECT_FALSE(shared.videoOn);
    EXPECT_TRUE(shared.learnBackground);
    EXPECT_EQ(shared.threshold, 20.0f);

    const ofColor palette[] = {{232, 135, 57},  {214, 38, 49},  {255, 213, 0},  {195, 229, 239},
                               {170, 203, 93},  {0, 122, 195},  {177, 84, 194}, {255, 255, 255},
                               {127, 127, 127}, {248, 200, 212}};
    for (int i = 0; i < SharedData::paletteSize; ++i) {
        EXPECT_EQ(shared.palette[i], palette[i]) << "palette " << i;
        EXPECT_EQ(shared.palette[i].a, 255);
    }
    EXPECT_EQ(shared.background, ofColor(195, 229, 239));
    EXPECT_EQ(ofGetBackgroundColor(), ofColor(195, 229, 239));

    EXPECT_TRUE(shared.font.isLoaded());
    EXPECT_EQ(shared.font.getSize(), 32);
    EXPECT_TRUE(shared.nameFont.isLoaded());
    EXPECT_EQ(shared.nameFont.getSize(), 128);

    // Each shape picture is the file of its index, from the data folder beside the program.
    for (int i = 0; i < SharedData::shapeCount; ++i) {
        ofImage plain, reversed;
        ASSERT_TRUE(plain.loadImage(std::string(shapeStems[i]) + ".png"));
        ASSERT_TRUE(reversed.loadImage(std::string(shapeStems[i]) + "_rev.png"));
        EXPECT_TRUE(samePixels(shared.shapes[i], plain)) << shapeStems[i];
        EXPECT_TRUE(samePixels(shared.shapesRev[i], reversed)) << shapeStems[i] << "_rev";
    }

    EXPECT_FALSE(shared.users.empty());
    ASSERT_NE(app->modeMachine.getCurrentState(), nullptr);
    EXPECT_EQ(app->modeMachine.getCurrentState()->getName(), "splash");
}

TEST_F(StartupTest, ContoursAreKeptBetweenRadiusTenAndTheIntegerHalfOfTheCameraWidth) {
    testApp* app;
    {
        OutputCapture quiet;
        app = startApp();
    }
    ofxCv::ContourFinder& finder = app->modeMachine.getSharedData().contourFinder;
    // Radius 10 is an area of 314.2, radius 160 one of 80424.8.
    struct Case {
        int side;
        bool kept;
    };
    for (const Case& c : {Case{18, false}, Case{19, true}, Case{284, true}, Case{285, false}}) {
        finder.findContours(pictureWithSquare(c.side));
        EXPECT_EQ(finder.size(), c.kept ? 1u : 0u) << "square of side " << c.side;
    }
}

TEST_F(StartupTest, StepsRunInOrderAsThePlatformReportsThem) {
    ofSetLogLevel(OF_LOG_NOTICE);
    std::string printed;
    {
        TempDataFolder emptyData("startup");
        OutputCapture output(OutputCapture::Streams::Together);
        startApp();
        printed = output.text();
    }

    // Markers of the steps that report through the platform in an empty data folder.
    std::vector<std::string> markers = {"ofTrueTypeFont: loadFont(): \"Futura.ttc\"", "ofxCvPiCam: "};
    for (const char* stem : shapeStems) {
        markers.push_back(std::string("\"") + stem + ".png\"");
    }
    for (const char* stem : shapeStems) {
        markers.push_back(std::string("\"") + stem + "_rev.png\"");
    }
    markers.push_back("Unable to parse Users.json");
    markers.push_back("ofTrueTypeFont: loadFont(): \"Futura.ttc\"");

    std::size_t from = 0;
    for (const std::string& marker : markers) {
        const std::size_t at = printed.find(marker, from);
        ASSERT_NE(at, std::string::npos) << "no \"" << marker << "\" after the step before it in:\n"
                                         << printed;
        from = at + marker.size();
    }
    // The machine's warnings never appear: start-up ends with a mode current.
    EXPECT_EQ(printed.find("called with no state set"), std::string::npos);
    EXPECT_EQ(printed.find("No state with name"), std::string::npos);
}

// A termination signal during start-up (here, just before it) leaves its long steps undone, so the
// program ends at once: no font, picture, player, camera or microphone is loaded or opened, and
// nothing says it failed. The modes are still registered with the menu current, and the loop's first
// pass ends the program.
TEST_F(StartupTest, AfterATerminationSignalStartUpLoadsAndOpensNothing) {
    ofTerminationSignals::install();
    std::raise(SIGTERM);
    testApp* app;
    std::string printed;
    {
        OutputCapture output(OutputCapture::Streams::Together);
        app = startApp();
        OffscreenApp::runFrames(2);
        printed = output.text();
    }
    const SharedData& shared = app->modeMachine.getSharedData();
    EXPECT_FALSE(shared.font.isLoaded());
    EXPECT_FALSE(shared.nameFont.isLoaded());
    for (int i = 0; i < SharedData::shapeCount; ++i) {
        EXPECT_FALSE(shared.shapes[i].isAllocated()) << shapeStems[i];
        EXPECT_FALSE(shared.shapesRev[i].isAllocated()) << shapeStems[i];
    }
    EXPECT_TRUE(shared.users.empty());
    ASSERT_NE(app->modeMachine.getCurrentState(), nullptr);
    EXPECT_EQ(app->modeMachine.getCurrentState()->getName(), "splash");
    EXPECT_TRUE(OffscreenApp::ended());
    EXPECT_EQ(printed, "[verbose] ofAppRunner: sighandler caught: 15\n");
}

// Records the drawing colour each time the machine draws it, then leaves another colour behind.
class ColourProbe : public State<SharedData> {
  public:
    const std::string getName() override { return "probe"; }
    void draw() override {
        coloursAtDraw.push_back(ofGetCurrentColor());
        ofSetColor(10, 200, 30, 90);
    }
    std::vector<ofColor> coloursAtDraw;
};

TEST_F(StartupTest, EveryModeDrawStartsFromOpaqueBlack) {
    testApp* app;
    {
        OutputCapture quiet;
        app = startApp();
    }
    auto probe = std::make_shared<ColourProbe>();
    app->modeMachine.addState(probe);
    app->modeMachine.changeState("probe");
    OffscreenApp::runFrames(3);
    ASSERT_EQ(probe->coloursAtDraw.size(), 3u);
    for (const ofColor& colour : probe->coloursAtDraw) {
        EXPECT_EQ(colour, ofColor(0, 0, 0, 255));
    }
}

TEST_F(StartupTest, EveryMousePressIsAnnouncedAndExitSaysStopping) {
    {
        OutputCapture quiet;
        startApp();
    }
    std::string printed;
    {
        OutputCapture output(OutputCapture::Streams::Together);
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, 5, 5, 0);
        OffscreenApp::pushMouse(ofMouseEventArgs::Released, 5, 5, 0);
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, 1000, 700, 2);
        OffscreenApp::pushMouse(ofMouseEventArgs::Released, 1000, 700, 2);
        OffscreenApp::runFrames(2);
        OffscreenApp::finish();
        printed = output.text();
    }
    std::size_t announced = 0;
    for (std::size_t at = printed.find("Mouse Pressed in testApp!\n"); at != std::string::npos;
         at = printed.find("Mouse Pressed in testApp!\n", at + 1)) {
        ++announced;
    }
    EXPECT_EQ(announced, 2u) << printed;
    const std::string last = "stopping\n";
    ASSERT_GE(printed.size(), last.size());
    EXPECT_EQ(printed.substr(printed.size() - last.size()), last) << printed;
}

// The real program, run as a person would, ended by a termination signal.
std::string programPath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        return "";
    }
    self[length] = '\0';
    return (fs::path(self).parent_path() / "quillmere").string();
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using Clock = std::chrono::steady_clock;

// A child's standard output, read through a pipe as it is written.
class ChildOutput {
  public:
    explicit ChildOutput(int readEnd) : readEnd(readEnd) {}
    ~ChildOutput() { close(readEnd); }
    ChildOutput(const ChildOutput&) = delete;
    ChildOutput& operator=(const ChildOutput&) = delete;

    // Reads until `seen` holds for what was read; false when the output ends or the deadline
    // passes first.
    bool readUntil(const std::function<bool(const std::string&)>& seen, Clock::time_point deadline) {
        while (!seen(printed)) {
            if (!readMore(deadline)) {
                return false;
            }
        }
        return true;
    }
    // Reads until the child closes its output (it has ended); false when the deadline passes first.
    bool readToEnd(Clock::time_point deadline) {
        while (readMore(deadline)) {
        }
        return ended;
    }
    const std::string& text() const { return printed; }

  private:
    bool readMore(Clock::time_point deadline) {
        while (!ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd waiting{readEnd, POLLIN, 0};
            const int ready = poll(&waiting, 1, int(left.count()));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                return false;
            }
            char chunk[4096];
            const ssize_t got = read(readEnd, chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                ended = true;
                return false;
            }
            printed.append(chunk, std::size_t(got));
            return true;
        }
        return false;
    }

    int readEnd;
    std::string printed;
    bool ended = false;
};

// Start-up's last step that prints is the text font: the second "Futura.ttc" font line, which the
// platform writes once the face is found (the data folder has no such file, so it names the system
// face it uses instead). What start-up does after it prints nothing, and a signal is acted on by
// the loop that follows.
bool startUpPrintedItsLastLine(const std::string& printed) {
    const std::string fontLine = "ofTrueTypeFont: loadFont(): \"Futura.ttc\"";
    const std::size_t first = printed.find(fontLine);
    const std::size_t second = first == std::string::npos ? first : printed.find(fontLine, first + 1);
    return second != std::string::npos && printed.find('\n', second) != std::string::npos;
}

TEST(ProgramRun, ATerminationSignalEndsItWithStatusZeroAndStoppingLast) {
    const std::string program = programPath();
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    char pattern[] = "/tmp/program-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path err = folder / "err";
    int output[2];
    ASSERT_EQ(pipe(output), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (dup2(output[1], STDOUT_FILENO) < 0 || !freopen(err.c_str(), "w", stderr)) {
            _exit(126);
        }
        close(output[0]);
        close(output[1]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    ChildOutput printed(output[0]);

    // However busy the machine, start-up gets a minute; the signal goes only once it is over.
    const auto bound = std::chrono::seconds(60);
    const bool startedUp = printed.readUntil(startUpPrintedItsLastLine, Clock::now() + bound);
    if (startedUp) {
        EXPECT_EQ(kill(child, SIGTERM), 0);
    }
    const bool ended = startedUp && printed.readToEnd(Clock::now() + bound);
    if (!ended) {
        kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string errors = readFile(err);
    fs::remove_all(folder);
    ASSERT_TRUE(startedUp) << "start-up did not finish within " << bound.count() << " s; it printed:\n"
                           << printed.text() << "\nand on standard error:\n"
                           << errors;
    ASSERT_TRUE(ended) << "still running " << bound.count() << " s after the signal; it printed:\n"
                       << printed.text();

    ASSERT_TRUE(WIFEXITED(status)) << printed.text() << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(printed.text().find("[verbose] ofAppRunner: sighandler caught: 15\n"), std::string::npos)
        << printed.text();

    // The program's own lines are those that are not log lines.
    std::istringstream lines(printed.text());
    std::string line, lastOwn;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() != '[' && line.front() != ' ' && line.front() != '{' &&
            line.front() != '}') {
            lastOwn = line;
        }
    }
    EXPECT_EQ(lastOwn, "stopping") << printed.text();
}

} // namespace
