#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Random numbers for the main thread; ofSeedRandom() makes each run differ.
float ofRandom(float max);            // [0, max]
float ofRandom(float min, float max); // [min, max]
void ofSeedRandom();
void ofSeedRandom(int seed);
// Replaces the uniform unit value in [0, 1] that ofRandom scales; nullptr restores the generator.
void ofSetRandomSourceForTests(std::function<float()> unit);

float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp = false);
std::string ofToUpper(const std::string& text); // a-z to A-Z, other bytes unchanged

// Relative paths resolve into "<directory of the executable>/data/"; absolute ones stay as they are.
std::string ofToDataPath(const std::string& path, bool absolute = false);
void ofSetDataPathRoot(const std::string& root);

uint64_t ofGetElapsedTimeMillis();
float ofGetElapsedTimef();
void ofResetElapsedTimeCounter();
// While set, elapsed time is the given clock's value (minus any later reset); nullptr restores the real
// clock, which counts from the program's start or its last reset.
void ofSetClockForTests(std::function<uint64_t()> nowMillis);
