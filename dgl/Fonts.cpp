/*
 * Turns registered TrueType data into scaled metrics and 8-bit coverage bitmaps. add() appends to
 * the face list, and a font id is simply an index into it; the metric methods and glyph() do not
 * check the id, so callers must pass one that valid() accepts. Font units become pixels through
 * scaleForSize(). glyph() keeps its bitmaps back to back in one byte pool with a map from packed
 * keys to offsets, and returns a pointer into that pool, which its next call may move or empty.
 */
#include "Fonts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// stb_truetype with internal linkage: no other object can clash with its symbols. Most of its functions go
// unused here, and its code is not ours to warn about.
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace DGL {

namespace {

// Tested before a bitmap is added, so the pool can end up larger than this by one bitmap.
constexpr size_t kCachePoolLimit = size_t(16) << 20; // bytes of bitmaps before the cache starts over
constexpr float kMaxGlyphSize = 512.0f;              // pixels

// stb_truetype reads the font bytes through `info` on later calls, so `data` must stay in place
// for as long as the face exists, whether or not it is owned.
struct Face {
    std::string name;
    const uint8_t* data = nullptr;
    bool owned = false;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0; // font units
};

// Holds an offset, not a pointer, because the pool's storage moves when it grows.
struct CachedGlyph {
    int x0, y0, width, height;
    size_t offset;
};

} // namespace

struct Fonts::Impl {
    std::vector<Face> faces;
    std::unordered_map<uint64_t, CachedGlyph> cache;
    std::vector<uint8_t> pool;

    ~Impl() {
        for (Face& f : faces)
            if (f.owned) std::free(const_cast<uint8_t*>(f.data));
    }
};

Fonts::Fonts() : impl_(new Impl) {}
Fonts::~Fonts() = default;

// With `freeData`, ownership passes at the call itself: each failure path frees the block, so the
// caller must not touch it after −1. The cap of 250 faces keeps an id within the 8 bits it gets in
// the glyph key.
int Fonts::add(const char* name, const uint8_t* data, uint32_t dataSize, bool freeData) {
    if (name == nullptr || data == nullptr || dataSize < 12 || impl_->faces.size() >= 250) {
        if (freeData) std::free(const_cast<uint8_t*>(data));
        return -1;
    }
    Face face;
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&face.info, data, offset)) {
        if (freeData) std::free(const_cast<uint8_t*>(data));
        return -1;
    }
    face.name = name;
    face.data = data;
    face.owned = freeData;
    stbtt_GetFontVMetrics(&face.info, &face.ascent, &face.descent, &face.lineGap);
    // This height is the divisor in scaleForSize(), so it must be positive.
    if (face.ascent - face.descent <= 0) {
        if (freeData) std::free(const_cast<uint8_t*>(data));
        return -1;
    }
    impl_->faces.push_back(std::move(face));
    return int(impl_->faces.size()) - 1;
}

// Linear search; when a name was added twice, the first face wins.
int Fonts::find(const char* name) const {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < impl_->faces.size(); ++i)
        if (impl_->faces[i].name == name) return int(i);
    return -1;
}

bool Fonts::valid(int font) const {
    return font >= 0 && size_t(font) < impl_->faces.size();
}

// With ascent 1900 and descent −500, size 24 gives 24 / 2400 = 0.01 pixels per font unit.
float Fonts::scaleForSize(int font, float size) const {
    const Face& f = impl_->faces[size_t(font)];
    return size / float(f.ascent - f.descent);
}

void Fonts::verticalMetrics(int font, float size, float* ascender, float* descender,
                            float* lineHeight) const {
    const Face& f = impl_->faces[size_t(font)];
    const float s = scaleForSize(font, size);
    if (ascender) *ascender = float(f.ascent) * s;
    if (descender) *descender = float(f.descent) * s;
    if (lineHeight) *lineHeight = float(f.ascent - f.descent + f.lineGap) * s;
}

int Fonts::glyphIndex(int font, uint32_t codepoint) const {
    return stbtt_FindGlyphIndex(&impl_->faces[size_t(font)].info, int(codepoint));
}

float Fonts::advance(int font, int glyph, float size) const {
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->faces[size_t(font)].info, glyph, &adv, &lsb);
    return float(adv) * scaleForSize(font, size);
}

float Fonts::kerning(int font, int left, int right, float size) const {
    const int k = stbtt_GetGlyphKernAdvance(&impl_->faces[size_t(font)].info, left, right);
    return k == 0 ? 0.0f : float(k) * scaleForSize(font, size);
}

Fonts::Glyph Fonts::glyph(int font, int glyph, float sizeX, float sizeY, int subpixel) {
    Glyph out;
    // Written as negated comparisons so that NaN sizes are turned away too; the glyph range is
    // what fits its 16 key bits.
    if (!(sizeX >= 1.0f / 16.0f) || !(sizeY >= 1.0f / 16.0f) || glyph < 0 || glyph > 0xFFFF) return out;
    const uint32_t sx16 = uint32_t(std::lround(std::min(sizeX, kMaxGlyphSize) * 16.0f));
    const uint32_t sy16 = uint32_t(std::lround(std::min(sizeY, kMaxGlyphSize) * 16.0f));
    subpixel &= 3;
    // From the top: font 8 bits, glyph 16, width size 16, height size 16, subpixel 8. Sizes are at
    // most 512 × 16 = 8192, so no field spills into its neighbour.
    const uint64_t key = (uint64_t(uint32_t(font) & 0xFF) << 56) | (uint64_t(uint32_t(glyph)) << 40) |
                         (uint64_t(sx16) << 24) | (uint64_t(sy16) << 8) | uint64_t(subpixel);
    auto it = impl_->cache.find(key);
    if (it == impl_->cache.end()) {
        // Map and pool are emptied together, since the offsets mean nothing without their bytes,
        // and before the new offset is taken from pool.size().
        if (impl_->pool.size() > kCachePoolLimit) {
            impl_->cache.clear();
            impl_->pool.clear();
        }
        const Face& f = impl_->faces[size_t(font)];
        // Scales come from the rounded sizes, so the bitmap depends on the key alone: 13.3 becomes
        // 213 / 16 = 13.3125 whichever caller asks first.
        const float scaleX = scaleForSize(font, float(sx16) / 16.0f);
        const float scaleY = scaleForSize(font, float(sy16) / 16.0f);
        const float shift = float(subpixel) * 0.25f;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&f.info, glyph, scaleX, scaleY, shift, 0.0f, &x0, &y0, &x1, &y1);
        // A glyph without an outline, such as a space, is cached with zero size and takes no pool
        // bytes.
        CachedGlyph c{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0), impl_->pool.size()};
        const size_t bytes = size_t(c.width) * size_t(c.height);
        if (bytes > 0) {
            impl_->pool.resize(impl_->pool.size() + bytes, 0);
            stbtt_MakeGlyphBitmapSubpixel(&f.info, impl_->pool.data() + c.offset, c.width, c.height, c.width,
                                          scaleX, scaleY, shift, 0.0f, glyph);
        }
        it = impl_->cache.emplace(key, c).first;
    }
    const CachedGlyph& c = it->second;
    out.x0 = c.x0;
    out.y0 = c.y0;
    out.width = c.width;
    out.height = c.height;
    // The pointer is formed only now, after any resize of the pool.
    out.coverage = c.width > 0 && c.height > 0 ? impl_->pool.data() + c.offset : nullptr;
    return out;
}

} // namespace DGL
