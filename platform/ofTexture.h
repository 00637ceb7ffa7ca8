#pragma once
#include <cstdint>
#include <vector>

// One GL texture holding an 8-bit picture of 1 (grey), 3 (RGB) or 4 (RGBA) channels; RGB is kept
// as opaque RGBA, which GL takes without repacking.
// Storage is power-of-two sized where the GL lacks non-power-of-two textures; the picture sits in
// its top-left corner. Owns its GL name: movable, not copyable. Main thread only.
class ofTexture {
  public:
    ofTexture() = default;
    ~ofTexture();
    ofTexture(ofTexture&& other) noexcept;
    ofTexture& operator=(ofTexture&& other) noexcept;
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;

    // Allocation clears the picture to zeros.
    void allocate(int w, int h, int channels);
    // Rows top to bottom, tightly packed. Reallocates only when the size or channel count changes.
    // False, with the texture left empty, when the GL cannot make storage of that size (no memory,
    // or larger than it takes).
    bool loadData(const unsigned char* pixels, int w, int h, int channels);

    // At the picture's own size, or stretched to w x h; honours the rect mode; tinted by the
    // current colour.
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;

    // Binds for raw drawing and sets the texture matrix so texture coordinates are pixels, or 0..1
    // over the picture while normalised coordinates are on. unbind undoes both. In between, the
    // layer's drawing goes to GL at once, so the caller may mix in raw GL calls.
    void bind() const;
    void unbind() const;

    bool isAllocated() const { return name != 0; }
    float getWidth() const { return float(width); }
    float getHeight() const { return float(height); }
    int getChannels() const { return channels; }
    void clear();

    // Power-of-two storage even where the GL would not need it, as on the board; applies to
    // textures allocated afterwards.
    static void forcePowerOfTwoStorage(bool force);

  private:
    // `cleared` false leaves storage the picture fills exactly without content until it is loaded.
    // False, with the texture left empty, when the storage cannot be made.
    bool allocateStorage(int w, int h, int channels, bool cleared);
    void replicateEdges(const unsigned char* pixels);

    unsigned int name = 0;
    int width = 0, height = 0, channels = 0;
    int storageWidth = 0, storageHeight = 0;
    // The last column or row in the stored format, for power-of-two storage's padding.
    std::vector<unsigned char> edgeScratch;
};

// Every picture loadData has sent to a texture since start: the difference across a frame is its
// upload count.
uint64_t ofGetTextureUploadCount();
