/*
 * Ties an editor to the platform window showing it. The editor must be built before a window is
 * opened, because the window receives a reference to it and a tick callback into this object.
 * Ticks and file choices come back through those callbacks, while repaints and sizes go out to the
 * window.
 */
#include "EditorHost.hpp"

#include "ConsoleOutput.hpp"

namespace DISTRHO {

namespace {

EditorHost::WindowMaker sWindowMaker = &PlatformWindow::create; // main thread

} // namespace

void EditorHost::setWindowMaker(WindowMaker maker) noexcept {
    if (maker != nullptr)
        sWindowMaker = maker;
    else
        sWindowMaker = &PlatformWindow::create;
}

EditorHost::EditorHost(std::map<std::string, std::string>* lastFolders)
    : lastFolders_(lastFolders != nullptr ? *lastFolders : ownFolders_) {
    DISTRHO_THREAD_NOTE(thread_.take());
}

EditorHost::~EditorHost() {
    // Members are destroyed in reverse order of declaration, which would end the editor first
    // while the window still refers to it.
    window_.reset();
}

void EditorHost::buildEditor(double scaleFactor, double sampleRate) {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    exporter_.emplace(*this, scaleFactor, sampleRate);
}

bool EditorHost::openWindow(uintptr_t parent, RunLoop* loop) {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    window_ = sWindowMaker(parent, *exporter_, loop, [this] { tick(); });
    return window_ != nullptr;
}

#ifndef _WIN32
bool EditorHost::openTopLevelWindow(const char* title, RunLoop* loop) {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    // The old window is gone before the new one is made, so two never share the editor.
    window_.reset();
    window_ = PlatformWindow::createTopLevel(title, *exporter_, loop, [this] { tick(); });
    return window_ != nullptr;
}
#endif

void EditorHost::closeWindow() {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    window_.reset();
}

void EditorHost::tick() {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    exporter_->idle();
    ticked();
}

bool EditorHost::requestStateFile(const char* key) {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    DISTRHO_SAFE_ASSERT_RETURN(window_ != nullptr, false);
    return window_->requestStateFile(key, lastFolders_, [this](const char* stateKey, const char* path) {
        // A refused file leaves both the stored state and the editor untouched.
        if (!acceptsStateFile(stateKey, path)) return;
        setState(stateKey, path);
        exporter_->stateChanged(stateKey, path);
    });
}

void EditorHost::repaint() {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    if (window_ != nullptr) window_->repaint();
}

void EditorHost::setSize(uint32_t width, uint32_t height) {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    // The editor may ask for a size while it is being built; without a window the request ends
    // here and resized is not called.
    if (window_ == nullptr) return;
    window_->setSize(width, height);
    resized(width, height);
}

} // namespace DISTRHO
