// The editor as window content: the platform windows draw it and feed it input through UIExporter. Main
// (user-interface) thread only.
#include "PlatformWindow.hpp"

#include "ConsoleOutput.hpp"

#include <cstdio>

namespace DISTRHO {

namespace {

// Adapter that lets the windows work with any WindowContent without knowing the editor: sizes are
// asked for anew on each call and events are passed straight through.
class ExporterContent final : public WindowContent {
  public:
    explicit ExporterContent(UIExporter& ui) : ui_(ui) {}
    uint32_t getWidth() const override { return ui_.getWidth(); }
    uint32_t getHeight() const override { return ui_.getHeight(); }
    void draw(DGL::PixelBuffer& target) override { ui_.draw(target); }
    void mouse(const MouseEvent& ev) override { ui_.mouse(ev); }
    void motion(const MotionEvent& ev) override { ui_.motion(ev); }
    void scroll(const ScrollEvent& ev) override { ui_.scroll(ev); }

  private:
    UIExporter& ui_; // owned by the caller of create(), outlives the window
};

} // namespace

std::unique_ptr<PlatformWindow> PlatformWindow::create(uintptr_t parent, UIExporter& ui, RunLoop* loop,
                                                       std::function<void()> tick) {
    // Hands over to the overload that takes any content. The window then owns the adapter, but not
    // the editor behind it.
    return create(parent, std::make_unique<ExporterContent>(ui), loop, std::move(tick));
}

#ifndef _WIN32
std::unique_ptr<PlatformWindow> PlatformWindow::createTopLevel(const char* title, UIExporter& ui, RunLoop* loop,
                                                               std::function<void()> tick) {
    return createTopLevel(title, std::make_unique<ExporterContent>(ui), loop, std::move(tick));
}
#endif

// The caller keeps sizeWarned between frames. It is never cleared here, so a size that goes bad,
// recovers and goes bad again is reported only the first time.
void PlatformWindow::drawContent(WindowContent& content, DGL::PixelBuffer& frame, bool& sizeWarned) {
    const uint32_t w = content.getWidth(), h = content.getHeight();
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
        if (!sizeWarned) d_stderr("editor size %ux%u is out of range: not drawn", w, h);
        sizeWarned = true;
        frame.resize(0, 0);
        return;
    }
    content.draw(frame);
}

bool PlatformWindow::requestStateFile(const char* key, std::map<std::string, std::string>& lastFolders,
                                      std::function<void(const char* key, const char* path)> chosen) {
    DISTRHO_SAFE_ASSERT_RETURN(key != nullptr && key[0] != '\0', false);
    char title[256];
    // A long key is cut to fit the title only; the full key is used for the lookup and the
    // callback.
    std::snprintf(title, sizeof(title), "Tembrio: %s", key);
    // The dialog answers later, when the caller's key pointer may no longer be valid, so the
    // callback holds its own copy.
    const std::string stateKey = key;
    const auto folder = lastFolders.find(stateKey);
    // The callback keeps a reference to lastFolders, so the map must live until the dialog has
    // answered or can no longer do so. A key without a remembered folder starts with an empty one.
    return requestFile(title, folder != lastFolders.end() ? folder->second.c_str() : "",
                       [&lastFolders, stateKey, chosen](const char* path) {
                           if (path == nullptr) return;
                           // The folder part of the path: up to its last slash or backslash.
                           const std::string chosenPath = path;
                           // Both separators are accepted: "/home/a/x.wav" gives "/home/a". A file
                           // directly under the root, "/x.wav", gives an empty folder, as does a
                           // path with no separator.
                           const size_t at = chosenPath.find_last_of("/\\");
                           // Stored before chosen runs, so a new request made from inside that
                           // callback already starts in this folder.
                           lastFolders[stateKey] =
                               at == std::string::npos ? std::string() : chosenPath.substr(0, at);
                           chosen(stateKey.c_str(), path);
                       });
}

} // namespace DISTRHO
