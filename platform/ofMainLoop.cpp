/*
 * Runs the application's frame loop as a single static MainLoop reached through free functions.
 * start opens the window, resets counters, attaches the app's handlers and fires setup. Each
 * runPass drains SDL's events into queues and delivers window, mouse and key events; it then runs
 * update, draw, the cursor, the before-swap hook and the swap, and finally paces the loop and
 * measures the frame rate. finish fires exit and deletes the app, while ofExit only sets a flag
 * that the loop checks between steps.
 */
#include "ofMainLoop.h"

#include "ofAppEventRouter.h"
#include "ofBaseApp.h"
#include "ofCursorArrow.h"
#include "ofEvents.h"
#include "ofFramePacer.h"
#include "ofGraphics.h"
#include "ofInputMapping.h"
#include "ofTerminationSignals.h"
#include "ofUtils.h"
#include "ofWindow.h"
#include "ofWindowSize.h"

#include <SDL.h>
#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The main loop's state. Queues keep their storage from pass to pass, so a pass allocates nothing.
class MainLoop {
  public:
    // These are initial capacities; a pass with more events grows a vector, and clear() keeps the
    // larger capacity.
    MainLoop() {
        mouseQueue_.reserve(256);
        keyQueue_.reserve(256);
        entryQueue_.reserve(16);
    }

    void start(ofBaseApp* app) {
        // Starting again while running finishes the previous app first, firing its exit and
        // deleting it.
        if (running_)
            finish();
        ofWindowDetail::ensureOpen();
        app_ = app;
        endRequested_ = false;
        exitStatus_ = 0;
        frameNum_ = 0;
        // Reported until estimateFrameRate has a full second of frames.
        frameRate_ = 60;
        rateWindowStart_ = ofGetElapsedTimeMillis();
        rateWindowFrames_ = 0;
        mouseKnown_ = false;
        pacer_.restart();
        pacer_.setRefreshRate(ofWindowDetail::refreshRate());
        handlers_.attach(app);
        ofTerminationSignals::install();
        ofSeedRandom();
        running_ = true;
        ofNotifyEvent(ofEvents().setup, noArgs_);
    }

    bool runPass() {
        // A caught termination signal ends the loop without any work being done in the pass.
        if (!running_ || endRequested_ || ofTerminationSignals::logCaught())
            return false;
        ofWindowDetail::applyDeferredChanges();
        // While inside a pass, full-screen changes requested by handlers wait for
        // applyDeferredChanges at the start of the next pass.
        setInsidePass(true);
        gatherInput();
        deliverWindowEvents();
        deliverMouseEvents();
        // Escape or a window close ends the loop after window and mouse delivery but before update
        // and draw.
        if (deliverKeyEvents() || windowClosed_) {
            setInsidePass(false);
            endRequested_ = true;
            return false;
        }
        ofNotifyEvent(ofEvents().update, noArgs_);
        ofSetupScreen();
        ofClearToBackground();
        ofNotifyEvent(ofEvents().draw, noArgs_);
        // The cursor and the hook draw with raw GL, over the frame's batched drawing.
        ofFlushDrawing();
        // mouseKnown_ stays false until the first mouse event, so no cursor is drawn at (0, 0)
        // before the pointer has been seen.
        if (ofWindowDetail::cursorShown() && mouseKnown_)
            ofCursorArrow::draw(mouseX_, mouseY_);
        if (beforeSwap_)
            beforeSwap_();
        ofWindowDetail::swapBuffers();
        ++frameNum_;
        setInsidePass(false);
        // Checked again because handlers may have called ofExit during the pass; the last pass
        // skips the hold, so ending is not delayed by a display period.
        const bool goOn = !endRequested_ && !ofTerminationSignals::logCaught();
        if (goOn)
            holdForDisplay();
        estimateFrameRate();
        return goOn;
    }

    int finish() {
        // A second finish returns the stored status without firing exit again.
        if (!running_)
            return exitStatus_;
        ofTerminationSignals::logCaught();
        // exit fires while the app and its handlers still exist; the handlers are detached before
        // the app is deleted.
        ofNotifyEvent(ofEvents().exit, noArgs_);
        handlers_.detach();
        delete app_;
        app_ = nullptr;
        ofTerminationSignals::restore();
        running_ = false;
        setInsidePass(false);
        return exitStatus_;
    }

    void requestExit(int status) {
        // A later call overwrites the status, so the last ofExit before finish decides it.
        exitStatus_ = status;
        endRequested_ = true;
    }

    bool isRunning() const { return running_; }
    float frameRate() const { return frameRate_; }
    uint64_t frameNum() const { return frameNum_; }
    void setBeforeSwap(std::function<void()> hook) { beforeSwap_ = std::move(hook); }
    void setFrameLimiter(bool on) {
        limitFrames_ = on;
        pacer_.restart();
    }

  private:
    // At most one display period, so input waits in SDL's queue no longer than a frame would, and
    // an ending asked for meanwhile is seen at the next pass.
    void holdForDisplay() {
        if (!limitFrames_)
            return;
        const ofFramePacer::Clock::duration hold = pacer_.holdAfter(ofFramePacer::Clock::now());
        if (hold > ofFramePacer::Clock::duration::zero())
            std::this_thread::sleep_for(hold);
    }

    // Full-screen switches asked for during a pass wait for the next one.
    static void setInsidePass(bool inside) { ofWindowDetail::deferChanges(inside); }

    void gatherInput() {
        // Each pass delivers only the events polled during it. The drop state is the exception: it
        // is not reset here.
        mouseQueue_.clear();
        keyQueue_.clear();
        entryQueue_.clear();
        resized_ = false;
        windowClosed_ = false;
        SDL_Event event;
        while (SDL_PollEvent(&event))
            queue(event);
    }

    void queue(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            windowClosed_ = true;
            break;
        case SDL_WINDOWEVENT:
            // Only size changes, enter and leave are acted on; other window events are ignored.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                ofWindowDetail::sizeChanged();
                resized_ = true;
            } else if (event.window.event == SDL_WINDOWEVENT_ENTER ||
                       event.window.event == SDL_WINDOWEVENT_LEAVE) {
                entryQueue_.push_back(entry(event.window.event == SDL_WINDOWEVENT_ENTER));
            }
            break;
        case SDL_MOUSEMOTION: {
            int button = ofInputMapping::heldButton(event.motion.state);
            // With no button held the motion is a move; with a button held it is a drag carrying
            // that button. The max turns -1 into 0 for moves.
            queueMouse(button < 0 ? ofMouseEventArgs::Moved : ofMouseEventArgs::Dragged, event.motion.x,
                       event.motion.y, std::max(button, 0));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            queueMouse(event.type == SDL_MOUSEBUTTONDOWN ? ofMouseEventArgs::Pressed
                                                         : ofMouseEventArgs::Released,
                       event.button.x, event.button.y, event.button.button - 1);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int key = ofInputMapping::platformKey(event.key.keysym);
            if (key < 0)
                break;
            ofKeyEventArgs args;
            args.type = event.type == SDL_KEYDOWN ? ofKeyEventArgs::Pressed : ofKeyEventArgs::Released;
            args.key = key;
            keyQueue_.push_back(args);
            break;
        }
        case SDL_DROPFILE:
            // File names accumulate across passes until SDL_DROPCOMPLETE. SDL allocated the name,
            // so it is copied into a string and then freed.
            drop_.files.emplace_back(event.drop.file);
            SDL_free(event.drop.file);
            break;
        case SDL_DROPCOMPLETE:
            dropComplete_ = true;
            break;
        default:
            break;
        }
    }

    static ofEntryEventArgs entry(bool entered) {
        ofEntryEventArgs args;
        args.state = entered ? 1 : 0;
        return args;
    }

    // Mouse positions are in drawable pixels, which differ from window units on dense displays.
    void queueMouse(ofMouseEventArgs::Type type, int x, int y, int button) {
        // The scale is drawable size over window size: an 800x600 window with a 1600x1200 drawable
        // turns (300, 200) into (600, 400). A zero window size leaves the scale at 1 instead of
        // dividing by zero.
        float scaleX = 1, scaleY = 1;
        int windowWidth = ofGetWindowWidth(), windowHeight = ofGetWindowHeight();
        if (windowWidth > 0 && windowHeight > 0) {
            scaleX = float(ofGetWidth()) / windowWidth;
            scaleY = float(ofGetHeight()) / windowHeight;
        }
        ofMouseEventArgs args;
        args.type = type;
        args.x = x * scaleX;
        args.y = y * scaleY;
        args.button = button;
        mouseQueue_.push_back(args);
    }

    void deliverWindowEvents() {
        if (resized_) {
            // The screen is set up again before handlers run, so they draw with the new size.
            ofSetupScreen();
            ofResizeEventArgs size;
            size.width = ofGetWidth();
            size.height = ofGetHeight();
            ofNotifyEvent(ofEvents().windowResized, size);
        }
        for (ofEntryEventArgs& entered : entryQueue_)
            ofNotifyEvent(ofEvents().windowEntered, entered);
        if (dropComplete_) {
            dropComplete_ = false;
            // Window events come before mouse events, so this is the position from the previous
            // pass's mouse delivery.
            drop_.position = ofPoint(mouseX_, mouseY_);
            ofNotifyEvent(ofEvents().fileDragEvent, drop_);
            // Cleared only after delivery, so handlers receive the complete list.
            drop_.files.clear();
        }
    }

    void deliverMouseEvents() {
        ofCoreEvents& events = ofEvents();
        for (ofMouseEventArgs& mouse : mouseQueue_) {
            // The stored position is updated before each notify, so handlers and the cursor see
            // that event's position; the app's fields are truncated to int.
            mouseKnown_ = true;
            mouseX_ = mouse.x;
            mouseY_ = mouse.y;
            if (app_) {
                app_->mouseX = int(mouse.x);
                app_->mouseY = int(mouse.y);
            }
            switch (mouse.type) {
            case ofMouseEventArgs::Moved:
                ofNotifyEvent(events.mouseMoved, mouse);
                break;
            case ofMouseEventArgs::Dragged:
                ofNotifyEvent(events.mouseDragged, mouse);
                break;
            case ofMouseEventArgs::Pressed:
                ofNotifyEvent(events.mousePressed, mouse);
                break;
            case ofMouseEventArgs::Released:
                ofNotifyEvent(events.mouseReleased, mouse);
                break;
            }
        }
    }

    // Returns true when Escape was pressed: it is delivered completely, the keys after it are not.
    bool deliverKeyEvents() {
        ofCoreEvents& events = ofEvents();
        for (ofKeyEventArgs& key : keyQueue_) {
            bool pressed = key.type == ofKeyEventArgs::Pressed;
            // The code is copied before notifying, so a handler that changes key.key cannot hide
            // the Escape.
            int code = key.key;
            ofNotifyEvent(pressed ? events.keyPressed : events.keyReleased, key);
            if (pressed && code == OF_KEY_ESC)
                return true;
        }
        return false;
    }

    void estimateFrameRate() {
        uint64_t now = ofGetElapsedTimeMillis();
        // If the clock reads earlier than the window start, the window restarts instead of
        // underflowing span.
        if (now < rateWindowStart_) {
            rateWindowStart_ = now;
            rateWindowFrames_ = 0;
        }
        ++rateWindowFrames_;
        uint64_t span = now - rateWindowStart_;
        if (span >= 1000) {
            // For example, 61 frames over 1016 ms gives about 60.04.
            frameRate_ = rateWindowFrames_ * 1000.0f / span;
            rateWindowStart_ = now;
            rateWindowFrames_ = 0;
        }
    }

    ofBaseApp* app_ = nullptr;
    ofAppEventRouter handlers_;
    ofEventArgs noArgs_;
    bool running_ = false;
    bool endRequested_ = false;
    bool windowClosed_ = false;
    bool resized_ = false;
    bool dropComplete_ = false;
    int exitStatus_ = 0;
    uint64_t frameNum_ = 0;
    float frameRate_ = 60;
    uint64_t rateWindowStart_ = 0;
    int rateWindowFrames_ = 0;
    bool mouseKnown_ = false;
    float mouseX_ = 0;
    float mouseY_ = 0;
    std::vector<ofMouseEventArgs> mouseQueue_;
    std::vector<ofKeyEventArgs> keyQueue_;
    std::vector<ofEntryEventArgs> entryQueue_;
    ofDragInfo drop_;
    std::function<void()> beforeSwap_;
    ofFramePacer pacer_;
    bool limitFrames_ = true;
};

MainLoop& mainLoop() {
    // A function-local static, so the loop is built on first use.
    static MainLoop loop;
    return loop;
}

} // namespace

void ofExit(int status) {
    mainLoop().requestExit(status);
}

float ofGetFrameRate() {
    return mainLoop().frameRate();
}

uint64_t ofGetFrameNum() {
    return mainLoop().frameNum();
}

void ofMainLoop::start(ofBaseApp* app) {
    mainLoop().start(app);
}

bool ofMainLoop::runPass() {
    return mainLoop().runPass();
}

int ofMainLoop::finish() {
    return mainLoop().finish();
}

bool ofMainLoop::isRunning() {
    return mainLoop().isRunning();
}

void ofMainLoop::setBeforeSwap(std::function<void()> hook) {
    mainLoop().setBeforeSwap(std::move(hook));
}

void ofMainLoop::setFrameLimiter(bool on) {
    mainLoop().setFrameLimiter(on);
}
