#include "Vst3DeferredRelease.hpp"

#include <cstddef>
#include <new>
#include <vector>

namespace DISTRHO {

namespace {

struct Waiting {
    void* object;
    detail::Vst3Destroy destroy;
};

constexpr int kStages = 3;

// One list a stage. Each lives in static storage and is never destroyed, so a release during the process's
// static destruction still finds it; its buffer is freed whenever the list is emptied, so an unloaded module
// leaves nothing behind.
std::vector<Waiting>& waitingList(Vst3DeferredStage stage) {
    alignas(std::vector<Waiting>) static unsigned char room[kStages][sizeof(std::vector<Waiting>)];
    static std::vector<Waiting>* const lists[kStages] = {new (room[0]) std::vector<Waiting>(),
                                                          new (room[1]) std::vector<Waiting>(),
                                                          new (room[2]) std::vector<Waiting>()};
    return *lists[int(stage)];
}

void destroyStage(Vst3DeferredStage stage) {
    // By index: destroying one object may defer another of the same stage.
    std::vector<Waiting>& list = waitingList(stage);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].destroy(list[i].object);
}

} // namespace

void detail::deferDestruction(void* object, Vst3Destroy destroy, Vst3DeferredStage stage) {
    waitingList(stage).push_back(Waiting{object, destroy});
}

void destroyDeferred() {
    destroyStage(Vst3DeferredStage::view);
    std::vector<Waiting>().swap(waitingList(Vst3DeferredStage::view));
    destroyStage(Vst3DeferredStage::component);
    destroyStage(Vst3DeferredStage::controller);
    std::vector<Waiting>().swap(waitingList(Vst3DeferredStage::component));
    std::vector<Waiting>().swap(waitingList(Vst3DeferredStage::controller));
}

} // namespace DISTRHO
