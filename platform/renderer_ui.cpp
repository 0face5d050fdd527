// The UI pass: the UI module's draw list as batched quads, with the fonts, text textures and
// sprites it needs.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/renderer_impl.h"

#include <stb_image.h>  // its implementation is compiled with the media check

namespace mk {

// Sets up the one vertex array and buffer that FlushUi refills for each batch; the attribute
// offsets follow UiVertex: position, texture coordinates, colour.
void Renderer::Impl::InitUi() {
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVertices);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertices);
    const auto uiStride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, uiStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, uiStride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, uiStride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);

    // Images without a sprite are drawn with this single white pixel, so they use the same program
    // as textured quads and can share a batch with each other.
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    // The default minifying filter expects mipmaps; without this setting the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// A sprite that failed to load is cached with id 0, which GL ignores on deletion.
void Renderer::Impl::DeleteUiResources() {
    glDeleteVertexArrays(1, &uiVao);
    glDeleteBuffers(1, &uiVertices);
    glDeleteTextures(1, &white);
    for (auto& [k, t] : texts) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : sprites) glDeleteTextures(1, &t.id);
}

// Fonts must be closed before SDL_ttf shuts down. It is shut down only if Font() started it, so
// another user of the library in the process keeps it running.
void Renderer::Impl::CloseFonts() {
    for (auto& [px, f] : fonts)
        if (f) TTF_CloseFont(f);
    if (ttfStarted) TTF_Quit();
}

// Sends the gathered quads as one draw call, using the program and vertex array that DrawUi has
// bound.
void Renderer::Impl::FlushUi() {
    if (uiBatch.empty()) return;
    glBindTexture(GL_TEXTURE_2D, uiBatchTexture);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiBatch.size() * sizeof(UiVertex)), uiBatch.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiBatch.size()));
    ++stats.uiDrawCalls;
    uiBatch.clear();
}

// A quad over `r` showing the texture from u = 0 to u1 (the texture's first row at the top).
void Renderer::Impl::Quad(GLuint texture, const PixelRect& r, float u1, const vec4& c) {
    // Flushing at each change of texture keeps the draw list's order: quads using white, white, a
    // sprite and white again make three draw calls.
    if (texture != uiBatchTexture) {
        FlushUi();
        uiBatchTexture = texture;
    }
    // Corners run bottom-left, bottom-right, top-right, top-left, and form the triangles a-b-d and
    // a-d-e. Screen y grows upwards while v = 0 is the texture's first row, so the top corners
    // take v = 0.
    const UiVertex a{r.min.x, r.min.y, 0, 1, c.r, c.g, c.b, c.a};
    const UiVertex b{r.max.x, r.min.y, u1, 1, c.r, c.g, c.b, c.a};
    const UiVertex d{r.max.x, r.max.y, u1, 0, c.r, c.g, c.b, c.a};
    const UiVertex e{r.min.x, r.max.y, 0, 0, c.r, c.g, c.b, c.a};
    uiBatch.insert(uiBatch.end(), {a, b, d, a, d, e});
    ++stats.uiQuads;
}

// Opens one font per pixel size and keeps it until CloseFonts. The first failure turns text off
// for this renderer, so the error is logged once and not every frame.
TTF_Font* Renderer::Impl::Font(int pixels, Log& log) {
    if (fontFailed) return nullptr;
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            log.Error(std::string("text cannot be drawn: SDL_ttf does not start (") + TTF_GetError() + ")");
            fontFailed = true;
            return nullptr;
        }
        ttfStarted = true;
    }
    auto it = fonts.find(pixels);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(options.fontPath.c_str(), pixels);
    if (!f) {
        log.Error("text cannot be drawn: the font '" + options.fontPath + "' does not open (" + TTF_GetError() + ")");
        fontFailed = true;
        return nullptr;
    }
    fonts[pixels] = f;
    return f;
}

namespace {
constexpr uint64_t kTextKeepFrames = 120;  // a text not drawn for this long is dropped

// Takes tightly packed RGBA rows and leaves the new texture bound. That does not disturb a batch
// being gathered, since FlushUi binds its own texture before drawing.
GLuint UploadRgba(const void* pixels, int w, int h) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping stops linear filtering at one edge from blending in pixels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// Only the horizontal part matters for lines within the texture; DrawUi places the block
// vertically. TopLeft and BottomLeft therefore share a cached texture.
int WrapAlign(TextAlignment a) {
    switch (a) {
        case TextAlignment::TopLeft:
        case TextAlignment::Left:
        case TextAlignment::BottomLeft: return TTF_WRAPPED_ALIGN_LEFT;
        case TextAlignment::TopRight:
        case TextAlignment::Right:
        case TextAlignment::BottomRight: return TTF_WRAPPED_ALIGN_RIGHT;
        default: return TTF_WRAPPED_ALIGN_CENTER;
    }
}
}  // namespace

const gfx::Texture* Renderer::Impl::Text(const UIText& text, int pixels, int wrap, Log& log) {
    // Colour is not part of the key, so a label that only changes colour reuses its texture, while
    // a new string, size, wrap width or line alignment renders another.
    const TextKey key{text.text, pixels, wrap, WrapAlign(text.alignment)};
    auto it = texts.find(key);
    if (it == texts.end()) {
        TTF_Font* font = Font(pixels, log);
        if (!font) return nullptr;
        // The alignment is state of the font, which all texts of this pixel size share, so it is
        // set before each rendering.
        TTF_SetFontWrappedAlign(font, key.align);
        // Rendered white; the label's colour tints it when drawn.
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(std::max(wrap, 1)));
        if (!s) return nullptr;
        // RGBA32 means the bytes lie in the order R, G, B, A on any machine, as the GL upload
        // expects.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba) return nullptr;
        Texture t;
        t.width = rgba->w;
        t.height = rgba->h;
        // A surface row may be padded beyond width * 4 bytes, so rows are copied one by one,
        // stepping by the pitch in the source and by the plain width in the packed copy.
        std::vector<uint8_t> packed(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4);
        for (int y = 0; y < t.height; ++y)
            std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, t.width * 4,
                        packed.begin() + static_cast<ptrdiff_t>(y) * t.width * 4);
        SDL_FreeSurface(rgba);
        t.id = UploadRgba(packed.data(), t.width, t.height);
        it = texts.emplace(key, t).first;
    }
    // Marks the text as used for the clean-up at the end of DrawUi. Map entries do not move on
    // insertion, so the returned pointer holds until that clean-up erases the entry.
    it->second.lastUsed = frames;
    return &it->second;
}

// A failed load is cached too, so the file is tried and the error logged once; the null result
// makes DrawUi fall back to a plain coloured quad.
const gfx::Texture* Renderer::Impl::Sprite(const std::string& path, Log& log) {
    auto it = sprites.find(path);
    if (it == sprites.end()) {
        Texture t;
        const std::filesystem::path file = options.contentRoot / path;
        int n = 0;
        // The last argument asks for four channels whatever the file has; `n` merely receives the
        // file's own count.
        if (stbi_uc* data = stbi_load(file.string().c_str(), &t.width, &t.height, &n, 4)) {
            t.id = UploadRgba(data, t.width, t.height);
            stbi_image_free(data);
        } else {
            log.Error("sprite '" + path + "' cannot be loaded from " + file.string() + "; drawing its colour");
        }
        it = sprites.emplace(path, t).first;
    }
    return it->second.id ? &it->second : nullptr;
}

void Renderer::Impl::DrawUi(Engine& engine) {
    auto* ui = engine.module<UiModule>();
    if (!ui) return;
    const vec2 target(static_cast<float>(width), static_cast<float>(height));
    const vec2 screen = ui->screenSize();
    // Scales UI screen units to target pixels: a screen 1000 wide on a target of 500 gives 0.5. A
    // screen size of zero falls back to 1 and avoids the division.
    const vec2 toTarget(screen.x > 0 ? target.x / screen.x : 1.0f, screen.y > 0 ? target.y / screen.y : 1.0f);

    glUseProgram(uiProgram);
    glUniform2f(uTargetSize, target.x, target.y);
    glUniform1i(uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(uiVao);
    uiBatchTexture = 0;

    for (const UiDrawItem& item : ui->DrawList()) {
        PixelRect r{item.screenRect.min * toTarget, item.screenRect.max * toTarget};
        // An item without an image must carry a text, since it is read here unchecked.
        vec4 color = item.image ? item.image->color : item.text->color;
        if (item.dimmed) {
            // Greyed, so a button that cannot be pressed reads as such at a glance: its face also
            // darker, its label as light as it was, so the label still reads on the face.
            const float grey = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
            // Pure red has a grey of 0.3 and becomes (0.58, 0.18, 0.18); a label keeps that, a
            // face goes on to about (0.35, 0.11, 0.11).
            const vec3 greyed = glm::mix(vec3(color), vec3(grey), 0.6f);
            color = vec4(item.text ? greyed : greyed * 0.6f, color.a * 0.85f);
        } else if (item.pressed) {
            // Held down: a shade darker, so the finger sees the button take the press.
            color = vec4(vec3(color) * 0.72f, color.a);
        }
        if (color.a <= 0.0f) continue;
        if (item.image) {
            const float fill = item.image->shownFill();
            if (fill <= 0.0f) continue;
            // The image is cut, not squeezed: a quad 200 wide at fill 0.25 shrinks to its left 50
            // pixels, and u stops at 0.25 to match.
            r.max.x = r.min.x + r.width() * fill;
            const Texture* tex = item.image->sprite.empty() ? nullptr : Sprite(item.image->sprite, engine.log());
            Quad(tex ? tex->id : white, r, tex ? fill : 1.0f, color);
        } else if (!item.text->text.empty()) {
            // Text is rendered at its final pixel size instead of being stretched: font size 20,
            // scale 1.5 and a target factor of 0.5 give 15 pixels.
            const int pixels = std::max(1, static_cast<int>(std::lround(item.text->fontSize * item.scale * toTarget.y)));
            const int wrap = std::max(1, static_cast<int>(std::ceil(r.width())));
            const Texture* tex = Text(*item.text, pixels, wrap, engine.log());
            if (!tex) continue;
            const vec2 size(static_cast<float>(tex->width), static_cast<float>(tex->height));
            const vec2 at = UIText::AlignmentPoint(item.text->alignment);
            // The alignment point is the share of the spare room left before the text: 0.5 in a
            // rectangle 200 wide with a text 80 wide starts it at 60. A text larger than its
            // rectangle gets a negative offset and sticks out.
            vec2 min = r.min + at * (r.size() - size);
            min = glm::floor(min + 0.5f);  // whole pixels keep glyphs sharp
            Quad(tex->id, PixelRect::FromMinSize(min, size), 1.0f, color);
        }
    }
    // The last batch must go out before the clean-up below, which deletes text textures.
    FlushUi();
    glBindVertexArray(0);
    glDisable(GL_BLEND);

    for (auto it = texts.begin(); it != texts.end();) {
        // A text last drawn in frame 100 is still kept in frame 220 and dropped in frame 221.
        // Erasing returns the next entry, so the loop advances by itself only when it keeps one.
        if (frames - it->second.lastUsed > kTextKeepFrames) {
            glDeleteTextures(1, &it->second.id);
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace mk
