#pragma once

#include <string>

#include "ofColor.h"
#include "ofImage.h"

// A clickable rectangle that leads to a mode: drawn as its picture, or filled with its colour
// when it has none. It decides nothing on a press; its owner asks isInside and acts.
class StateButton {
  public:
    StateButton();
    StateButton(int x, int y, int w, int h, std::string link);

    void display() const;
    // Strictly inside: a point on any edge is outside.
    bool isInside(float px, float py) const;

    int getX() const { return x; }
    int getY() const { return y; }
    int getW() const { return w; }
    int getH() const { return h; }
    std::string getLink() const { return link; }

    void setImage(std::string path);
    void setCol(ofColor c);

  private:
    int x;
    int y;
    int w;
    int h;
    std::string link;
    ofImage img;
    ofColor col;
    bool hasImage;
};
