// Objects a host released while one of their sub-objects (audio processor, connection point, content scale)
// was still held: they wait here and are destroyed when a factory goes. Main thread.
#pragma once

namespace DISTRHO {

// The order in which waiting objects are destroyed: views first (each holds its controller), then
// components, then controllers.
enum class Vst3DeferredStage { view = 0, component = 1, controller = 2 };

namespace detail {
using Vst3Destroy = void (*)(void* object);
// Throws std::bad_alloc when the waiting list cannot grow (the object is then kept for ever).
void deferDestruction(void* object, Vst3Destroy destroy, Vst3DeferredStage stage);
} // namespace detail

// The object waits until destroyDeferred(); it is deleted as a T.
template <class T> void deferDestruction(T* object, Vst3DeferredStage stage) {
    detail::deferDestruction(object, [](void* p) { delete static_cast<T*>(p); }, stage);
}

// Destroys every waiting object, stage by stage, and frees the lists.
void destroyDeferred();

} // namespace DISTRHO
