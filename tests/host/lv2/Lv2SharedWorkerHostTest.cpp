// A host that runs the work of all its instances on one shared worker thread with one queue, as JUCE 8's
// LV2 host does (its SharedThreadedWorker): an instance is looked up in the host's registry only when work is
// scheduled; destroying an instance deregisters it, but a job already in the queue still runs afterwards,
// on the freed instance and the host's freed per-instance lock. Such a host drives the module as it drives
// any plug-in: instances created and destroyed for one rate and block size after another, every control
// port automated at random, each block run in sub-blocks of 32 frames with the ports moving between them.
//
// The module must leave no job of its own in the host's queue when cleanup() returns: counted here, in any
// build. A module that did leave one makes this host run it on freed memory, which AddressSanitizer reports
// and which kills a release build now and then. ThreadSanitizer watches the instances' own threads here too.
// Seeds from 1 to kSeeds; TEMBRIO_ZIARNO=S reruns seed S alone.
#include "Lv2TestSignals.hpp"
#include "OpisParametru.hpp"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kSeeds = 4;
constexpr int kInstancesPerSeed = 5;
constexpr uint32_t kSubBlock = 32;
constexpr uint32_t kLargestBlock = 1024;
const std::string kSourceKey = "https://zorvela.example/tembrio#poglos_zrodlo";

// urid:map for every thread (the module maps while it is made; a host may map from anywhere).
class UridMap {
  public:
    UridMap() : fMap{this, map}, fFeature{LV2_URID__map, &fMap} {}
    const LV2_Feature* feature() const { return &fFeature; }
    LV2_URID id(const std::string& uri) { return map(this, uri.c_str()); }
    std::string uri(LV2_URID id) {
        const std::lock_guard<std::mutex> lock(fMutex);
        return id >= 1 && id <= fUris.size() ? fUris[id - 1] : std::string();
    }

  private:
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto* const self = static_cast<UridMap*>(handle);
        const std::lock_guard<std::mutex> lock(self->fMutex);
        const auto found = self->fIds.find(uri);
        if (found != self->fIds.end()) return found->second;
        self->fUris.push_back(uri);
        return self->fIds[uri] = LV2_URID(self->fUris.size());
    }
    std::mutex fMutex;
    std::map<std::string, LV2_URID> fIds;
    std::vector<std::string> fUris;
    LV2_URID_Map fMap;
    LV2_Feature fFeature;
};

class SharedWorker;

// The host's record of one instance: the plug-in's handle and worker interface, the lock the host holds
// around the instance's work(), and the work:schedule feature it gave the instance.
struct HostInstance {
    SharedWorker* worker = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_Worker_Interface* workInterface = nullptr;
    std::mutex workMutex;
    LV2_Worker_Schedule schedule{};
    LV2_Feature scheduleFeature{};
};

class SharedWorker {
  public:
    SharedWorker() : fThread([this] { loop(); }) {}
    ~SharedWorker() {
        {
            const std::lock_guard<std::mutex> lock(fQueueMutex);
            fStop = true;
        }
        fQueueChanged.notify_all();
        fThread.join();
    }

    void add(HostInstance* instance) {
        const std::lock_guard<std::mutex> lock(fRegistryMutex);
        fRegistry.insert(instance);
    }
    void remove(HostInstance* instance) {
        const std::lock_guard<std::mutex> lock(fRegistryMutex);
        fRegistry.erase(instance);
    }

    // The instance's work:schedule (the audio thread): the one place the registry is consulted.
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
        auto* const instance = static_cast<HostInstance*>(handle);
        SharedWorker& self = *instance->worker;
        {
            const std::lock_guard<std::mutex> lock(self.fRegistryMutex);
            if (self.fRegistry.count(instance) == 0) return LV2_WORKER_ERR_UNKNOWN;
        }
        const auto* const bytes = static_cast<const uint8_t*>(data);
        {
            const std::lock_guard<std::mutex> lock(self.fQueueMutex);
            self.fQueue.push_back(Job{instance, std::vector<uint8_t>(bytes, bytes + size)});
            ++self.fScheduled;
        }
        self.fQueueChanged.notify_one();
        return LV2_WORKER_SUCCESS;
    }

    // Jobs of this instance still in the queue.
    size_t waitingFor(const HostInstance* instance) {
        const std::lock_guard<std::mutex> lock(fQueueMutex);
        size_t n = 0;
        for (const Job& job : fQueue)
            n += job.instance == instance ? 1 : 0;
        return n;
    }
    size_t scheduled() {
        const std::lock_guard<std::mutex> lock(fQueueMutex);
        return fScheduled;
    }

  private:
    struct Job {
        HostInstance* instance;
        std::vector<uint8_t> bytes;
    };

    // Runs each job on its instance with no second look at the registry, as the host described above does.
    void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(fQueueMutex);
                fQueueChanged.wait(lock, [this] { return fStop || !fQueue.empty(); });
                if (fQueue.empty()) return;
                job = std::move(fQueue.front());
                fQueue.pop_front();
            }
            HostInstance* const instance = job.instance;
            const std::lock_guard<std::mutex> lock(instance->workMutex);
            if (instance->workInterface != nullptr)
                instance->workInterface->work(
                    instance->handle, [](LV2_Worker_Respond_Handle, uint32_t, const void*) {
                        return LV2_WORKER_SUCCESS;
                    },
                    nullptr, uint32_t(job.bytes.size()), job.bytes.data());
        }
    }

    std::mutex fRegistryMutex;
    std::set<const HostInstance*> fRegistry;
    std::mutex fQueueMutex;
    std::condition_variable fQueueChanged;
    std::deque<Job> fQueue;
    size_t fScheduled = 0;
    bool fStop = false;
    std::thread fThread;
};

// The saved reverb source, through the state interface (the module waits for its own worker there).
std::string savedSource(HostInstance& instance, UridMap& urids) {
    const auto* const state =
        static_cast<const LV2_State_Interface*>(instance.descriptor->extension_data(LV2_STATE__interface));
    if (state == nullptr) return "(no state interface)";
    struct Context {
        UridMap* urids;
        std::string source;
    } context{&urids, "(not saved)"};
    const LV2_Feature* const none[] = {nullptr};
    state->save(
        instance.handle,
        [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) {
            auto* const c = static_cast<Context*>(handle);
            if (c->urids->uri(key) == kSourceKey)
                c->source.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
            return LV2_STATE_SUCCESS;
        },
        &context, LV2_STATE_IS_POD, none);
    return context.source;
}

struct SeedResult {
    size_t leftBehind = 0; // jobs of an instance still queued when its cleanup() returned
    size_t scheduled = 0;
    bool finite = true;
    std::vector<std::string> wrongSources;
};

// One seed: instances one after another, each at its own rate and block size, automated and destroyed.
SeedResult runSeed(const LV2_Descriptor* const descriptors[2], uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&random](uint32_t n) { return uint32_t(random() % n); };
    const double rates[] = {44100.0, 48000.0, 96000.0};
    const uint32_t blocks[] = {32, 64, 256, 512, 1024};
    // Source port values and the source each names (1.4 rounds to the same choice as 1, 0.3 as 0).
    const float sourceValues[] = {0.0f, 0.3f, 1.0f, 1.4f};
    const char* const sourceWords[] = {"serafa", "serafa", "hall", "hall"};

    UridMap urids;
    SharedWorker worker;
    SeedResult result;
    const render::Sygnal input = lv2test::input(0.5);
    std::vector<float> outputs[2] = {std::vector<float>(kLargestBlock), std::vector<float>(kLargestBlock)};
    uint8_t eventsIn[64], eventsOut[8192];

    for (int n = 0; n < kInstancesPerSeed; ++n) {
        const bool mono = pick(4) == 0;
        const double rate = rates[pick(3)];
        const uint32_t block = blocks[pick(5)];
        auto instance = std::make_unique<HostInstance>();
        instance->worker = &worker;
        instance->descriptor = descriptors[mono ? 1 : 0];
        instance->schedule = {instance.get(), SharedWorker::schedule};
        instance->scheduleFeature = {LV2_WORKER__schedule, &instance->schedule};
        const LV2_Feature* const features[] = {urids.feature(), &instance->scheduleFeature, nullptr};
        instance->handle = instance->descriptor->instantiate(instance->descriptor, rate, TEMBRIO_LV2_BUNDLE,
                                                             features);
        if (instance->handle == nullptr) {
            ADD_FAILURE() << "instantiate failed at " << rate << " Hz";
            continue;
        }
        instance->workInterface = static_cast<const LV2_Worker_Interface*>(
            instance->descriptor->extension_data(LV2_WORKER__interface));
        worker.add(instance.get());

        // Ports: the audio, the parameters at their defaults, the atom ports, freewheel, the source.
        const LV2_Descriptor& d = *instance->descriptor;
        const uint32_t firstParameter = mono ? 2 : 4;
        std::vector<float> controls(liczbaParametrow + 2);
        for (uint32_t i = 0; i < liczbaParametrow; ++i)
            controls[i] = opisyParametrow[i].domyslna;
        for (uint32_t i = 0; i < liczbaParametrow + 2; ++i) {
            const uint32_t port = firstParameter + i + (i >= liczbaParametrow ? 2 : 0);
            d.connect_port(instance->handle, port, &controls[i]);
        }
        float& sourcePort = controls[liczbaParametrow + 1];
        auto* const in = reinterpret_cast<LV2_Atom_Sequence*>(eventsIn);
        d.connect_port(instance->handle, firstParameter + liczbaParametrow, eventsIn);
        d.connect_port(instance->handle, firstParameter + liczbaParametrow + 1, eventsOut);
        d.activate(instance->handle);

        const char* expected = "serafa";
        const uint32_t blockCount = 4 + pick(10);
        for (uint32_t b = 0; b < blockCount; ++b) {
            const uint32_t start = (b * block) % uint32_t(input.lewy.size() - kLargestBlock);
            for (uint32_t done = 0; done < block; done += kSubBlock) {
                // Automation: a few parameters move (now and then out of range), the source port often.
                for (uint32_t k = pick(4); k > 0; --k) {
                    const uint32_t p = pick(liczbaParametrow);
                    const float v = opisyParametrow[p].czyPrzelacznik ? float(pick(2))
                                                                      : float(int(pick(130)) - 15);
                    controls[p] = v;
                }
                if (pick(3) == 0) {
                    const uint32_t s = pick(4);
                    sourcePort = sourceValues[s];
                    expected = sourceWords[s];
                }
                in->atom.type = urids.id(LV2_ATOM__Sequence);
                in->atom.size = sizeof(LV2_Atom_Sequence_Body);
                in->body.unit = 0;
                in->body.pad = 0;
                auto* const out = reinterpret_cast<LV2_Atom*>(eventsOut);
                out->type = urids.id(LV2_ATOM__Chunk);
                out->size = sizeof eventsOut - sizeof(LV2_Atom);
                const uint32_t at = start + done;
                if (mono) {
                    d.connect_port(instance->handle, 0, const_cast<float*>(input.lewy.data() + at));
                    d.connect_port(instance->handle, 1, outputs[0].data() + done);
                } else {
                    d.connect_port(instance->handle, 0, const_cast<float*>(input.lewy.data() + at));
                    d.connect_port(instance->handle, 1, const_cast<float*>(input.prawy.data() + at));
                    d.connect_port(instance->handle, 2, outputs[0].data() + done);
                    d.connect_port(instance->handle, 3, outputs[1].data() + done);
                }
                d.run(instance->handle, kSubBlock);
            }
            for (uint32_t c = 0; c < (mono ? 1u : 2u); ++c)
                for (uint32_t i = 0; i < block; ++i)
                    result.finite = result.finite && std::isfinite(outputs[c][i]);
        }

        // The source the last port value names is the one saved (the module's worker applied it).
        const std::string saved = savedSource(*instance, urids);
        if (saved != expected)
            result.wrongSources.push_back(std::string(expected) + " expected, " + saved + " saved");

        d.deactivate(instance->handle);
        d.cleanup(instance->handle);
        result.leftBehind += worker.waitingFor(instance.get());
        worker.remove(instance.get());
        // The host forgets the instance here; a job of it still queued runs on what is freed.
    }
    result.scheduled = worker.scheduled();
    return result;
}

TEST(Lv2SharedWorkerHost, InstancesDestroyedWithAutomationLeaveNoWorkBehind) {
    void* const library = dlopen(TEMBRIO_LV2_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
    ASSERT_NE(entry, nullptr);
    const LV2_Descriptor* const descriptors[2] = {entry(0), entry(1)};
    ASSERT_TRUE(descriptors[0] != nullptr && descriptors[1] != nullptr);

    const char* const one = std::getenv("TEMBRIO_ZIARNO");
    const uint32_t first = one != nullptr ? uint32_t(std::atoi(one)) : 1;
    const uint32_t last = one != nullptr ? first : kSeeds;
    for (uint32_t seed = first; seed <= last; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (TEMBRIO_ZIARNO=" + std::to_string(seed) +
                     " reruns it alone)");
        const SeedResult r = runSeed(descriptors, seed);
        EXPECT_EQ(r.leftBehind, 0u) << "jobs left in the host's queue after cleanup() (of " << r.scheduled
                                    << " scheduled)";
        EXPECT_TRUE(r.finite);
        for (const std::string& wrong : r.wrongSources)
            ADD_FAILURE() << wrong;
    }
    dlclose(library);
}

} // namespace
