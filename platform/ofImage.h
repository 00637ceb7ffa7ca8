#pragma once
#include "ofTexture.h"

#include <cstddef>
#include <memory>
#include <string>

enum ofImageType {
    OF_IMAGE_GRAYSCALE = 0,
    OF_IMAGE_COLOR = 1,
    OF_IMAGE_COLOR_ALPHA = 2,
    OF_IMAGE_UNDEFINED = 3
};

// A picture: 8-bit pixels in grey, RGB or RGBA order, rows top to bottom, plus the texture they are
// drawn from. Copies carry their own pixels. Main thread only.
class ofImage {
  public:
    ofImage() = default;
    ofImage(const ofImage& other);
    ofImage& operator=(const ofImage& other);
    ofImage(ofImage&& other) noexcept;
    ofImage& operator=(ofImage&& other) noexcept;

    // A relative path is read from the data folder. On failure the error is logged, with a second line
    // saying why when the picture is too large or memory too short for it, the picture is left empty
    // and the result is false. Once the program is asked to end, nothing is read and nothing logged.
    bool loadImage(const std::string& path);
    // Zeroed pixels of the given size.
    void allocate(int w, int h, ofImageType type);
    // Uses the caller's buffer in place, without copying; it must outlive its use here. The texture
    // follows at the next update().
    void setFromExternalPixels(unsigned char* pixels, int w, int h, ofImageType type);
    // Uploads the pixels to the texture.
    void update();

    // At its own size, or stretched to w x h; honours the rect mode; tinted by the current colour.
    // An empty picture draws nothing.
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;

    float getWidth() const { return float(width); }
    float getHeight() const { return float(height); }
    bool isAllocated() const { return pixels != nullptr; }
    // False while the picture uses a caller's buffer (setFromExternalPixels).
    bool ownsPixels() const { return pixels != nullptr && pixels == ownedPixels.get(); }
    ofImageType getImageType() const { return type; }
    int getChannels() const { return channelsOf(type); }
    unsigned char* getPixels() { return pixels; }
    const unsigned char* getPixels() const { return pixels; }
    ofTexture& getTextureReference();
    void clear();

    static int channelsOf(ofImageType type);

  private:
    // Makes the pixels the picture's own, of that size, with whatever the room held before.
    void takeOwnedPixels(int w, int h, ofImageType newType);
    std::size_t byteCount() const;
    // Uploads pending pixels while a GL context is current; false when the texture cannot be made.
    bool uploadPendingPixels() const;
    void uploadWhenPossible() const;

    // Room for pixels of the picture's own, kept while it uses a caller's buffer.
    std::unique_ptr<unsigned char[]> ownedPixels;
    std::size_t ownedCapacity = 0;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ofImageType type = OF_IMAGE_UNDEFINED;
    mutable ofTexture texture;
    // Set when the pixels could not be uploaded yet because no GL context was current.
    mutable bool uploadPending = false;
};
