#pragma once
#include "ofAppRunner.h"
#include "ofColor.h"
#include "ofGL.h"
#include "ofLog.h"
#include "ofRectangle.h"
#include "ofUtils.h"
#include "ofVectorMath.h"
