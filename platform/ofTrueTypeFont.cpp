/*
 * Loads a font from the data folder, or else the system face fontconfig matches to its name,
 * renders code points 32 to 126 (and 160 to 255 when asked) with FreeType, packs them into one
 * alpha texture, and draws strings as textured quads. load renders the glyphs, layOutAtlas sizes
 * the atlas by shelf packing, and a table indexed by code point keeps each glyph's offsets and
 * texture coordinates. forEachInkedGlyph decodes UTF-8 and walks the pen across lines, skipping
 * what lies outside a region, and both getStringBoundingBox and drawString build on it. drawString
 * gathers six vertices per glyph into scratch and sends them in batches under a TextDrawState that
 * saves and restores the GL state it changes. Loading needs a current GL context, since the atlas
 * is made during load.
 */
#include "ofTrueTypeFont.h"

#include "ofAddressSpace.h"
#include "ofDrawBatch.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofTerminationSignals.h"
#include "ofTextLayout.h"
#include "ofUtils.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <string_view>

namespace {

const char* const kModule = "ofTrueTypeFont";
constexpr int kDefaultDpi = 96;
// The glyph table is indexed by code point minus this value, so slot 0 is the space.
constexpr std::uint32_t kFirstCodePoint = 32;
constexpr std::uint32_t kLastAscii = 126;
constexpr std::uint32_t kFirstLatin1 = 160;
constexpr std::uint32_t kLastLatin1 = 255;
// Transparent texels around each glyph, so linear filtering never picks up a neighbour.
constexpr int kPadding = 1;
// The narrowest atlas width layOutAtlas tries; widths double from here.
constexpr int kSmallestAtlas = 64;
// Fontconfig's configuration and cache, the face, its glyphs and the atlas: a few MiB measured, for
// the largest size the program asks.
constexpr std::size_t kLoadingNeed = std::size_t(16) << 20;

// Decodes one code point starting at i and moves i past it; i must be below text.size(). Lead
// bytes C2..DF take one continuation byte, E0..EF two and F0..F4 three; any other byte, including
// a stray continuation byte, is returned as itself after a step of one.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byteAt = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byteAt(i);
    const int extra = (lead >= 0xC2 && lead <= 0xDF)   ? 1
                      : (lead >= 0xE0 && lead <= 0xEF) ? 2
                      : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                                       : 0;
    // A sequence cut off by the end of the text is also read byte by byte as Latin-1.
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return lead;
    }
    // The mask keeps the lead's payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for
    // four-byte sequences. For "é" (C3 A9): 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9, code
    // point 233.
    std::uint32_t codePoint = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byteAt(i + k);
        if ((next & 0xC0) != 0x80) {
            // Not UTF-8: read the byte as Latin-1.
            ++i;
            return lead;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    i += extra + 1;
    return codePoint;
}

struct FontconfigDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FontconfigDeleter>;

// A configuration of our own, loaded on first use and released at exit; fontconfig's implicit
// global one is never released.
FcConfig* fontconfig() {
    // Made once on first call; if fontconfig returns null, it stays null and findSystemFace gives
    // up every time.
    static const std::unique_ptr<FcConfig, FontconfigDeleter> config(FcInitLoadConfigAndFonts());
    return config.get();
}

// FT_Library and FT_Face are pointers to these Rec types, so one deleter serves both unique_ptr
// aliases below.
struct FreeTypeDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FreeTypeLibrary = std::unique_ptr<FT_LibraryRec_, FreeTypeDeleter>;
using FreeTypeFace = std::unique_ptr<FT_FaceRec_, FreeTypeDeleter>;

// A font file path and the index of the face inside it, which matters for collections that hold
// several faces.
struct FontSource {
    std::string path;
    int faceIndex = 0;
};

// The system face fontconfig picks for the file's name ("Futura.ttc" asks for the family "Futura");
// fontconfig always answers with its best match, so an unknown name still finds a face.
std::optional<FontSource> findSystemFace(const std::string& filename) {
    FcConfig* const config = fontconfig();
    if (config == nullptr) {
        return std::nullopt;
    }
    // stem drops both the directories and the extension, so "fonts/Futura.ttc" asks for "Futura".
    const std::string family = std::filesystem::path(filename).stem().string();
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Only scalable faces, since glyphs are rendered at whatever size is asked.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // The configuration's substitutions and the defaults are applied to the pattern before
    // matching, as fontconfig expects.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    // file points into the match pattern, so it is copied into the string before match is
    // destroyed.
    FontSource source{reinterpret_cast<const char*>(file), 0};
    // When the match has no index, the face index stays 0.
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &source.faceIndex);
    return source;
}

// One glyph's bitmap and metrics in pixels; atlasX and atlasY are filled in by packShelves and
// mark the bitmap's top-left texel, inside the padding.
struct RenderedGlyph {
    std::uint32_t codePoint = 0;
    int width = 0, height = 0, left = 0, top = 0;
    float advance = 0;
    std::vector<unsigned char> alpha;
    int atlasX = 0, atlasY = 0;
};

// Converts a FreeType bitmap into tightly packed 8-bit alpha, one byte per pixel, rows top to
// bottom.
std::vector<unsigned char> copyAlpha(const FT_Bitmap& bitmap) {
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    const int stride = std::abs(bitmap.pitch);
    std::vector<unsigned char> alpha(static_cast<std::size_t>(width) * rows);
    for (int row = 0; row < rows; ++row) {
        // A negative pitch stores the rows bottom-up.
        const unsigned char* source = bitmap.buffer + (bitmap.pitch >= 0 ? row : rows - 1 - row) * stride;
        unsigned char* target = alpha.data() + static_cast<std::size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Monochrome bitmaps hold eight pixels per byte, most significant bit first:
                // column 10 is bit 5 of byte 1.
                target[column] = ((source[column / 8] >> (7 - column % 8)) & 1) ? 255 : 0;
            } else {
                // Grey levels are stretched to 0..255; with 256 levels the value is unchanged, and
                // the floor of 2 keeps the divisor above zero.
                const int levels = std::max(2, static_cast<int>(bitmap.num_grays));
                target[column] = static_cast<unsigned char>(source[column] * 255 / (levels - 1));
            }
        }
    }
    return alpha;
}

// Code points 127 to 159 are never wanted; Latin-1 letters only with fullCharacterSet.
bool wanted(std::uint32_t codePoint, bool fullCharacterSet) {
    return (codePoint >= kFirstCodePoint && codePoint <= kLastAscii) ||
           (fullCharacterSet && codePoint >= kFirstLatin1 && codePoint <= kLastLatin1);
}

std::vector<RenderedGlyph> renderGlyphs(FT_Face face, bool antialiased, bool fullCharacterSet) {
    // FT_LOAD_RENDER leaves a bitmap in the glyph slot; the mono target yields the 1-bit bitmaps
    // copyAlpha unpacks.
    const FT_Int32 flags = FT_LOAD_RENDER | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    std::vector<RenderedGlyph> rendered;
    for (std::uint32_t codePoint = kFirstCodePoint; codePoint <= kLastLatin1; ++codePoint) {
        if (!wanted(codePoint, fullCharacterSet)) {
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, codePoint);
        // Index 0 is the face's missing glyph; a skipped code point stays absent from the table,
        // so drawing passes over it without moving the pen.
        if (index == 0 || FT_Load_Glyph(face, index, flags) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        RenderedGlyph glyph;
        glyph.codePoint = codePoint;
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.height = static_cast<int>(slot->bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        // Advances are 26.6 fixed point: 640 becomes 10 pixels.
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
        glyph.alpha = copyAlpha(slot->bitmap);
        rendered.push_back(std::move(glyph));
    }
    return rendered;
}

// Shelf packing, tallest first; returns the height used, or nothing when a glyph is wider than the atlas.
std::optional<int> packShelves(std::vector<RenderedGlyph>& glyphs, int atlasWidth) {
    // Packing goes through an index order so the glyph vector keeps its code-point order; the
    // stable sort keeps code-point order among glyphs of equal height.
    std::vector<std::size_t> order(glyphs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return glyphs[a].height > glyphs[b].height; });
    int x = 0, shelfTop = 0, shelfHeight = 0;
    for (const std::size_t i : order) {
        RenderedGlyph& glyph = glyphs[i];
        // Empty bitmaps, such as the space, take no room and keep atlasX and atlasY at 0.
        if (glyph.width == 0 || glyph.height == 0) {
            continue;
        }
        const int cellWidth = glyph.width + 2 * kPadding;
        const int cellHeight = glyph.height + 2 * kPadding;
        if (cellWidth > atlasWidth) {
            return std::nullopt;
        }
        // A glyph that does not fit the row starts a new shelf below the tallest cell of the
        // current one. At width 64, five cells 12 wide fill 60 texels and the sixth starts a
        // shelf.
        if (x + cellWidth > atlasWidth) {
            shelfTop += shelfHeight;
            x = 0;
            shelfHeight = 0;
        }
        glyph.atlasX = x + kPadding;
        glyph.atlasY = shelfTop + kPadding;
        x += cellWidth;
        shelfHeight = std::max(shelfHeight, cellHeight);
    }
    // The height includes the padding of the bottom shelf; with no inked glyph it is 0.
    return shelfTop + shelfHeight;
}

// The smallest power of two not below value: 70 gives 128, and 0 or 1 gives 1.
int nextPowerOfTwo(int value) {
    int power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

struct AtlasSize {
    int width = 0, height = 0;
};

// The narrowest power-of-two square-or-wider atlas the glyphs fit in.
std::optional<AtlasSize> layOutAtlas(std::vector<RenderedGlyph>& glyphs, int maxTextureSize) {
    // Each try repacks, overwriting atlasX and atlasY, so the positions left are those of the
    // accepted width. A width is accepted when the used height, rounded up to a power of two, is
    // no more than it: width 128 using 150 rows (256) fails, width 256 using 70 rows gives 256 by
    // 128. Without glyphs the atlas is 64 by 1.
    for (int width = kSmallestAtlas; width <= maxTextureSize; width *= 2) {
        const std::optional<int> used = packShelves(glyphs, width);
        if (used && nextPowerOfTwo(*used) <= width) {
            return AtlasSize{width, nextPowerOfTwo(*used)};
        }
    }
    return std::nullopt;
}

// Text drawing changes only what it needs and puts it back: the texture matrix is identity while
// drawing (a bound picture may have left it scaled), the atlas is bound, the quads come from
// client arrays, and blending is on even when the caller turned it off.
class TextDrawState {
  public:
    // Reads every setting it will change before touching any of them, so the destructor can put
    // each back.
    explicit TextDrawState(GLuint texture) {
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        textureOn = glIsEnabled(GL_TEXTURE_2D);
        blendOn = glIsEnabled(GL_BLEND);
        vertexArrayOn = glIsEnabled(GL_VERTEX_ARRAY);
        texCoordArrayOn = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
        colorArrayOn = glIsEnabled(GL_COLOR_ARRAY);

        // The texture matrix is pushed and set to identity, and the matrix mode is left at
        // modelview whatever it was; the destructor restores the saved mode.
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);

        glBindTexture(GL_TEXTURE_2D, texture);
        // Modulate with an alpha-only texture keeps the current colour and multiplies its alpha by
        // the texel, which is how text takes the current colour.
        if (envMode != GL_MODULATE) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        setEnabled(GL_TEXTURE_2D, true);
        // The blend function is read and set only when blending was off; a caller's own blending
        // is used as it stands.
        if (!blendOn) {
            glGetIntegerv(GL_BLEND_SRC, &blendSource);
            glGetIntegerv(GL_BLEND_DST, &blendDestination);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        setClientEnabled(GL_VERTEX_ARRAY, true);
        setClientEnabled(GL_TEXTURE_COORD_ARRAY, true);
        // With the colour array off, every vertex takes the current colour.
        setClientEnabled(GL_COLOR_ARRAY, false);
    }

    // Restores in reverse order of the constructor, ending with the texture matrix pop and the
    // saved matrix mode.
    ~TextDrawState() {
        setClientEnabled(GL_COLOR_ARRAY, colorArrayOn);
        setClientEnabled(GL_TEXTURE_COORD_ARRAY, texCoordArrayOn);
        setClientEnabled(GL_VERTEX_ARRAY, vertexArrayOn);
        if (!blendOn) {
            glBlendFunc(static_cast<GLenum>(blendSource), static_cast<GLenum>(blendDestination));
            glDisable(GL_BLEND);
        }
        setEnabled(GL_TEXTURE_2D, textureOn);
        if (envMode != GL_MODULATE) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode));
    }

    TextDrawState(const TextDrawState&) = delete;
    TextDrawState& operator=(const TextDrawState&) = delete;

  private:
    static void setEnabled(GLenum capability, bool on) { on ? glEnable(capability) : glDisable(capability); }
    static void setClientEnabled(GLenum array, bool on) {
        on ? glEnableClientState(array) : glDisableClientState(array);
    }

    GLint matrixMode = GL_MODELVIEW;
    GLint boundTexture = 0;
    GLint envMode = GL_MODULATE;
    GLint blendSource = GL_ONE;
    GLint blendDestination = GL_ZERO;
    bool textureOn = false, blendOn = false;
    bool vertexArrayOn = false, texCoordArrayOn = false, colorArrayOn = false;
};

} // namespace

// Makes the atlas and leaves the caller's texture binding and unpack alignment as they were.
ofTrueTypeFont::AtlasTexture::AtlasTexture(int width, int height, const unsigned char* alpha) {
    GLint previousTexture = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering at the atlas border from sampling the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The alpha pixels are tightly packed single bytes per texel.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // When storage cannot be made the name is deleted and left 0, which load checks through id().
    if (!ofGraphicsDetail::makeTextureStorage(GL_ALPHA, width, height, alpha)) {
        glDeleteTextures(1, &name);
        name = 0;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
}

ofTrueTypeFont::AtlasTexture::~AtlasTexture() {
    if (name != 0) {
        glDeleteTextures(1, &name);
    }
}

// The source is left with name 0, so its destructor deletes nothing.
ofTrueTypeFont::AtlasTexture::AtlasTexture(AtlasTexture&& other) noexcept : name(other.name) {
    other.name = 0;
}

// A texture already held is deleted before taking the other's; the self check keeps a self-move
// from deleting the name it keeps.
ofTrueTypeFont::AtlasTexture& ofTrueTypeFont::AtlasTexture::operator=(AtlasTexture&& other) noexcept {
    if (this != &other) {
        if (name != 0) {
            glDeleteTextures(1, &name);
        }
        name = other.name;
        other.name = 0;
    }
    return *this;
}

bool ofTrueTypeFont::loadFont(const std::string& filename, int fontsize, bool antialiased,
                              bool fullCharacterSet, bool /*makeContours*/, float /*simplifyAmt*/, int dpi) {
    *this = ofTrueTypeFont();
    // A program asked to end during start-up has no use for its fonts.
    if (ofTerminationSignals::logCaught()) {
        return false;
    }
    // Fontconfig crashes instead of failing when memory runs out while it reads its configuration.
    if (!ofAddressSpace::hasRoomBesideReserve(kLoadingNeed)) {
        ofLogError(kModule) << "loadFont(): couldn't load \"" << filename << "\": no memory left for it ("
                            << ofAddressSpace::needBesideReserve(kLoadingNeed) << ")";
        return false;
    }
    // A std::bad_alloc from anywhere in load, such as the glyph or pixel vectors, resets the font
    // to empty so nothing half-loaded remains.
    try {
        return load(filename, fontsize, antialiased, fullCharacterSet, dpi);
    } catch (const std::bad_alloc&) {
        *this = ofTrueTypeFont();
        ofLogError(kModule) << "loadFont(): couldn't load \"" << filename << "\": no memory left for it";
        return false;
    }
}

bool ofTrueTypeFont::load(const std::string& filename, int fontsize, bool antialiased, bool fullCharacterSet,
                          int dpi) {
    const auto fail = [&filename](const std::string& reason) {
        ofLogError(kModule) << "loadFont(): couldn't load \"" << filename << "\": " << reason;
        return false;
    };
    if (fontsize <= 0) {
        return fail("the size must be positive");
    }
    // A non-positive dpi falls back to 96.
    if (dpi <= 0) {
        dpi = kDefaultDpi;
    }

    FontSource source{ofToDataPath(filename), 0};
    // Without the error code, a path that cannot even be examined (a link to itself) would throw.
    std::error_code unexamined;
    // Directories, missing paths and paths that cannot be examined all count as not regular, so
    // they go to the system search.
    const bool fromSystem = !std::filesystem::is_regular_file(source.path, unexamined);
    if (fromSystem) {
        const std::optional<FontSource> systemFace = findSystemFace(filename);
        if (!systemFace) {
            return fail("not in the data folder and no system face matches");
        }
        source = *systemFace;
    }

    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        return fail("FreeType did not start");
    }
    const FreeTypeLibrary library(rawLibrary);
    FT_Face rawFace = nullptr;
    // On the system path this opens the file fontconfig matched, at its face index.
    if (FT_New_Face(library.get(), source.path.c_str(), source.faceIndex, &rawFace) != 0) {
        return fail("not a font file: " + source.path);
    }
    // Declared after the library, so the face is released before FreeType is shut down.
    const FreeTypeFace face(rawFace);
    // The height is given in 26.6 points and width 0 means the same as the height; size 12 at 96
    // dpi gives a 16-pixel em.
    if (FT_Set_Char_Size(face.get(), 0, static_cast<FT_F26Dot6>(fontsize) * 64, static_cast<FT_UInt>(dpi),
                         static_cast<FT_UInt>(dpi)) != 0) {
        return fail("the face has no size " + std::to_string(fontsize));
    }
    // Logged after the face opens, so the message names the family and style actually used.
    if (fromSystem) {
        ofLogNotice(kModule) << "loadFont(): \"" << filename
                             << "\" is not in the data folder, using the system face \"" << face->family_name
                             << " " << face->style_name << "\" (" << source.path << ")";
    }

    std::vector<RenderedGlyph> rendered = renderGlyphs(face.get(), antialiased, fullCharacterSet);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The query is taken to leave zero when no GL context is current.
    if (maxTextureSize <= 0) {
        return fail("no GL context");
    }
    const std::optional<AtlasSize> atlasSize = layOutAtlas(rendered, maxTextureSize);
    if (!atlasSize) {
        return fail("the glyphs do not fit in one texture at size " + std::to_string(fontsize));
    }

    // Zeroed, so padding and unused space are transparent.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(atlasSize->width) * atlasSize->height, 0);
    // One slot for each code point 32 to 255 (224 slots) whether or not the Latin-1 glyphs were
    // rendered; unrendered slots stay absent.
    std::vector<Glyph> table(kLastLatin1 - kFirstCodePoint + 1);
    const float texelWidth = 1.0f / static_cast<float>(atlasSize->width);
    const float texelHeight = 1.0f / static_cast<float>(atlasSize->height);
    for (const RenderedGlyph& bitmap : rendered) {
        for (int row = 0; row < bitmap.height; ++row) {
            // Each bitmap row lands at its packed position; empty bitmaps copy nothing.
            std::copy_n(bitmap.alpha.data() + static_cast<std::size_t>(row) * bitmap.width, bitmap.width,
                        pixels.data() + static_cast<std::size_t>(bitmap.atlasY + row) * atlasSize->width +
                            bitmap.atlasX);
        }
        Glyph& glyph = table[bitmap.codePoint - kFirstCodePoint];
        glyph.present = true;
        glyph.advance = bitmap.advance;
        glyph.left = static_cast<float>(bitmap.left);
        // FreeType counts bitmap_top upward from the baseline; here y grows downward, so a
        // bitmap_top of 11 becomes -11 and a 14-row glyph reaches 3 rows below the baseline.
        glyph.top = static_cast<float>(-bitmap.top);
        glyph.width = static_cast<float>(bitmap.width);
        glyph.height = static_cast<float>(bitmap.height);
        // Coordinates span the bitmap's own texels, not the padding around it.
        glyph.u0 = static_cast<float>(bitmap.atlasX) * texelWidth;
        glyph.v0 = static_cast<float>(bitmap.atlasY) * texelHeight;
        glyph.u1 = static_cast<float>(bitmap.atlasX + bitmap.width) * texelWidth;
        glyph.v1 = static_cast<float>(bitmap.atlasY + bitmap.height) * texelHeight;
    }

    // If this fails, the glyph table and metrics are not committed and loaded stays false from the
    // reset in loadFont.
    atlas = AtlasTexture(atlasSize->width, atlasSize->height, pixels.data());
    if (atlas.id() == 0) {
        return fail("no GL texture");
    }
    glyphs = std::move(table);
    size = fontsize;
    // The face's line spacing, in 26.6 fixed point, rounded to whole pixels.
    lineHeight = std::round(static_cast<float>(face->size->metrics.height) / 64.0f);
    inkReach = InkReach();
    // inkReach gathers the farthest reach left of the pen and the highest top and lowest bottom of
    // any glyph; forwardOnly turns false if any advance is negative. forEachInkedGlyph uses them
    // to skip lines and stop early.
    for (const Glyph& glyph : glyphs) {
        if (!glyph.present) {
            continue;
        }
        inkReach.left = std::min(inkReach.left, glyph.left);
        inkReach.top = std::min(inkReach.top, glyph.top);
        inkReach.bottom = std::max(inkReach.bottom, glyph.top + glyph.height);
        inkReach.forwardOnly = inkReach.forwardOnly && glyph.advance >= 0;
    }
    // Reserved for one full batch of six vertices per glyph, so drawing does not grow it.
    scratch.reserve(ofTextLayout::glyphsPerBatch * 6);
    loaded = true;
    return true;
}

bool ofTrueTypeFont::isLoaded() const {
    return loaded;
}

const ofTrueTypeFont::Glyph* ofTrueTypeFont::glyphFor(std::uint32_t codePoint) const {
    // The first test keeps the unsigned subtraction from wrapping: 'A' (65) maps to slot 33, and
    // 300 maps to 268, past the 224 slots. An unloaded font has no slots and returns null for all.
    if (codePoint < kFirstCodePoint || codePoint - kFirstCodePoint >= glyphs.size()) {
        return nullptr;
    }
    const Glyph& glyph = glyphs[codePoint - kFirstCodePoint];
    return glyph.present ? &glyph : nullptr;
}

// Lines wholly above or below the visible region are passed over to the next line break without
// being decoded, and a line is decoded only until the pen has left the region on the right.
template <class Visit>
void ofTrueTypeFont::forEachInkedGlyph(const std::string& whole, float x, float y,
                                       const ofTextLayout::Region& visible, Visit visit) const {
    // Only the part of the string that ofTextLayout::laidOutPart returns is walked.
    const std::string_view text = ofTextLayout::laidOutPart(whole);
    // Whole pixels keep every texel on a pixel: centred text often lands on a half pixel, and
    // filtering between texels would blur it.
    x = std::round(x);
    y = std::round(y);
    float baseline = y;
    for (std::size_t i = 0; i <= text.size(); ++i, baseline += lineHeight) {
        // The last line, which has no newline, ends at the text's end.
        const std::size_t lineEnd = std::min(text.find('\n', i), text.size());
        const float inf = std::numeric_limits<float>::infinity();
        // A line is skipped only when the band from the highest ink top to the lowest ink bottom
        // of any glyph misses the region; the band is infinitely wide, so only vertical position
        // counts.
        if (!visible.overlaps(-inf, baseline + inkReach.top, inf, baseline + inkReach.bottom)) {
            i = lineEnd;
            continue;
        }
        float penX = x;
        while (i < lineEnd) {
            // Valid only when no glyph moves the pen back: once the pen plus the farthest left
            // reach is past the region's right edge, no later glyph on the line can be inside.
            if (inkReach.forwardOnly && penX + inkReach.left > visible.right) {
                break;
            }
            // nextCodePoint moves i on; a code point with no glyph is skipped without moving the
            // pen.
            const Glyph* glyph = glyphFor(nextCodePoint(text, i));
            if (glyph == nullptr) {
                continue;
            }
            const float left = penX + glyph->left;
            const float top = baseline + glyph->top;
            // Glyphs without a bitmap, such as the space, only advance the pen.
            if (glyph->width > 0 && glyph->height > 0 &&
                visible.overlaps(left, top, left + glyph->width, top + glyph->height)) {
                visit(*glyph, penX, baseline);
            }
            penX += glyph->advance;
        }
        i = lineEnd;
    }
}

ofRectangle ofTrueTypeFont::getStringBoundingBox(const std::string& text, float x, float y) const {
    if (!loaded) {
        ofLogError(kModule) << "getStringBoundingBox(): font not loaded";
        return ofRectangle(x, y, 0, 0);
    }
    bool inked = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Uses a default Region, so the box covers the glyphs that region lets through, in the rounded
    // pen positions forEachInkedGlyph uses.
    forEachInkedGlyph(text, x, y, ofTextLayout::Region(),
                      [&](const Glyph& glyph, float penX, float baseline) {
                          const float left = penX + glyph.left;
                          const float top = baseline + glyph.top;
                          // The first inked glyph seeds the box, so no sentinel values are needed.
                          if (!inked) {
                              minX = left;
                              minY = top;
                              maxX = left + glyph.width;
                              maxY = top + glyph.height;
                              inked = true;
                              return;
                          }
                          minX = std::min(minX, left);
                          minY = std::min(minY, top);
                          maxX = std::max(maxX, left + glyph.width);
                          maxY = std::max(maxY, top + glyph.height);
                      });
    // Empty text, spaces only or only unknown code points give a zero-size box at the given,
    // unrounded point.
    if (!inked) {
        return ofRectangle(x, y, 0, 0);
    }
    return ofRectangle(minX, minY, maxX - minX, maxY - minY);
}

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const {
    if (!loaded) {
        ofLogError(kModule) << "drawString(): font not loaded";
        return;
    }
    // Set up for the first batch only, so text that shows nothing touches no GL state.
    std::optional<TextDrawState> state;
    // Sends what scratch holds as one draw call and empties it; GL state is first set up here.
    const auto drawBatch = [&] {
        if (scratch.empty()) {
            return;
        }
        if (!state) {
            // The text goes to GL itself, after whatever was drawn before it.
            ofFlushDrawing();
            state.emplace(atlas.id());
        }
        // The pointers reach into scratch with a stride of one Vertex; glDrawArrays reads them
        // during the call, so clearing afterwards is fine.
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &scratch.front().x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &scratch.front().u);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scratch.size()));
        ofGraphicsDetail::countDrawCall();
        scratch.clear();
    };
    // Anything left in scratch from before is dropped.
    scratch.clear();
    forEachInkedGlyph(
        text, x, y, ofTextLayout::visibleRegion(), [&](const Glyph& glyph, float penX, float baseline) {
            const float left = penX + glyph.left;
            const float top = baseline + glyph.top;
            const float right = left + glyph.width;
            const float bottom = top + glyph.height;
            const Vertex topLeft{left, top, glyph.u0, glyph.v0};
            const Vertex topRight{right, top, glyph.u1, glyph.v0};
            const Vertex bottomRight{right, bottom, glyph.u1, glyph.v1};
            const Vertex bottomLeft{left, bottom, glyph.u0, glyph.v1};
            // Two triangles per glyph share the top-left and bottom-right corners.
            scratch.insert(scratch.end(), {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
            // Flushes at the reserved size, so the vector never grows mid-string.
            if (scratch.size() >= ofTextLayout::glyphsPerBatch * 6) {
                drawBatch();
            }
        });
    // Sends the remainder; state then goes out of scope and restores GL, only if a batch was
    // drawn.
    drawBatch();
}

float ofTrueTypeFont::getLineHeight() const {
    return lineHeight;
}

int ofTrueTypeFont::getSize() const {
    return size;
}
