#pragma once
#include "ofRectangle.h"
#include "ofTextLayout.h"

#include <cstdint>
#include <string>
#include <vector>

// A TrueType/OpenType face rendered once into a glyph atlas texture and drawn as textured quads,
// tinted by the current colour. Text is UTF-8; code points the font did not render are skipped.
// Only the first 16 KiB of a text are measured and drawn, and only glyphs that fall in the window
// are drawn, a few hundred to a draw call: however long a text, a call costs no more than a
// screenful. Drawing and measuring are main-thread only (the draw reuses one scratch vertex array).
class ofTrueTypeFont {
  public:
    // A relative filename is read from the data folder; a file missing there is looked up among
    // the system's fonts by its name. fullCharacterSet adds Latin-1 to printable ASCII. Outlines
    // are never kept, so makeContours and simplifyAmt have no effect. dpi 0 means 96.
    // Needs a current GL context. Loads nothing once the program is to end, or when memory is too short
    // to load it and still run (the font is then reported and left unloaded).
    bool loadFont(const std::string& filename, int fontsize, bool antialiased = true,
                  bool fullCharacterSet = false, bool makeContours = false, float simplifyAmt = 0.3f,
                  int dpi = 0);
    bool isLoaded() const;

    // The box of the inked pixels with (x, y) the baseline-left origin; lines advance by the line
    // height. Text with no ink (empty, blanks) has a zero-sized box at (x, y).
    ofRectangle getStringBoundingBox(const std::string& text, float x, float y) const;
    // y is the baseline of the first line.
    void drawString(const std::string& text, float x, float y) const;

    float getLineHeight() const;
    int getSize() const;

  private:
    bool load(const std::string& filename, int fontsize, bool antialiased, bool fullCharacterSet, int dpi);

    // Owns one GL texture name; alpha-only, uploaded once.
    class AtlasTexture {
      public:
        AtlasTexture() = default;
        AtlasTexture(int width, int height, const unsigned char* alpha);
        ~AtlasTexture();
        AtlasTexture(AtlasTexture&& other) noexcept;
        AtlasTexture& operator=(AtlasTexture&& other) noexcept;
        AtlasTexture(const AtlasTexture&) = delete;
        AtlasTexture& operator=(const AtlasTexture&) = delete;
        unsigned int id() const { return name; }

      private:
        unsigned int name = 0;
    };
    struct Glyph {
        bool present = false;
        float advance = 0;
        float left = 0, top = 0, width = 0, height = 0; // ink box relative to the pen on the baseline
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    struct Vertex {
        float x, y, u, v;
    };
    // How far any glyph's ink reaches from the pen: left of it, above and below the baseline.
    struct InkReach {
        float left = 0, top = 0, bottom = 0;
        bool forwardOnly = true; // no glyph moves the pen back
    };

    const Glyph* glyphFor(std::uint32_t codePoint) const;
    template <class Visit>
    void forEachInkedGlyph(const std::string& text, float x, float y, const ofTextLayout::Region& visible,
                           Visit visit) const;

    std::vector<Glyph> glyphs;
    AtlasTexture atlas;
    int size = 0;
    float lineHeight = 0;
    InkReach inkReach;
    bool loaded = false;
    mutable std::vector<Vertex> scratch;
};
