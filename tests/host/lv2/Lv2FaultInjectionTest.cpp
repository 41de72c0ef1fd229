// Out of memory at every step of a host's session with the LV2 module: for N = 1, 2, … the N-th allocation
// (on any thread: the host's, the module's own worker for patch messages, the plug-in's reverb worker)
// throws std::bad_alloc. The host asks for the descriptor, instantiates without a worker of its own,
// restores a saved state, activates, runs blocks with a patch:Set of the reverb source and cleans up. No
// exception may reach the host; once memory is back the module works as before.
#include "wspolne/Alokacje.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t kParameters = 25;
constexpr uint32_t kFrames = 128;
constexpr const char* kSourceUri = "https://zorvela.example/tembrio#poglos_zrodlo";

// urid:map over a fixed table: mapping allocates nothing, so the failures come from the module.
struct UridTable {
    const char* uris[128] = {};
    char copies[128][160] = {};
    uint32_t count = 0;

    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto* table = static_cast<UridTable*>(handle);
        for (uint32_t i = 0; i < table->count; ++i)
            if (std::strcmp(table->uris[i], uri) == 0) return i + 1;
        if (table->count == 128 || std::strlen(uri) >= 160) return 0;
        std::strcpy(table->copies[table->count], uri);
        table->uris[table->count] = table->copies[table->count];
        return ++table->count;
    }
};

// The saved state the host restores: the reverb source only ("hall"); the path is missing.
const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    auto* table = static_cast<UridTable*>(handle);
    if (key != UridTable::map(table, kSourceUri)) return nullptr;
    *size = 5;
    *type = UridTable::map(table, LV2_ATOM__String);
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return "hall";
}

struct Session {
    explicit Session(const LV2_Descriptor* (*descriptorFunction)(uint32_t))
        : lv2Descriptor(descriptorFunction) {
        map.handle = &urids;
        map.map = UridTable::map;
        mapFeature = {LV2_URID__map, &map};
        features[0] = &mapFeature;
        features[1] = nullptr;
        // The events: one patch:Set of the reverb source to "serafa".
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(eventsIn), sizeof eventsIn);
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &object, 0, map.map(map.handle, LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, map.map(map.handle, LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, map.map(map.handle, kSourceUri));
        lv2_atom_forge_key(&forge, map.map(map.handle, LV2_PATCH__value));
        lv2_atom_forge_string(&forge, "serafa", 6);
        lv2_atom_forge_pop(&forge, &object);
        lv2_atom_forge_pop(&forge, &sequence);
        emptyIn.atom.size = sizeof(LV2_Atom_Sequence_Body);
        emptyIn.atom.type = map.map(map.handle, LV2_ATOM__Sequence);
        for (float& x : in)
            x = 0.1f;
    }

    // Each call's outcome is kept: the descriptor, the instance, the state restore.
    void run() {
        const LV2_Descriptor* descriptor = lv2Descriptor(0);
        gotDescriptor = descriptor != nullptr;
        if (descriptor == nullptr) return;
        LV2_Handle instance = descriptor->instantiate(descriptor, 8000.0, "", features);
        instantiated = instance != nullptr;
        if (instance == nullptr) return;
        const auto* state =
            static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        if (state != nullptr) restored = state->restore(instance, retrieve, &urids, 0, features);
        descriptor->connect_port(instance, 0, in);
        descriptor->connect_port(instance, 1, in);
        descriptor->connect_port(instance, 2, outL);
        descriptor->connect_port(instance, 3, outR);
        for (uint32_t i = 0; i < kParameters; ++i) // no control ports: the defaults stay
            descriptor->connect_port(instance, 4 + i, nullptr);
        descriptor->connect_port(instance, 4 + kParameters + 1, nullptr);
        descriptor->activate(instance);
        for (int k = 0; k < 6; ++k) {
            descriptor->connect_port(instance, 4 + kParameters,
                                     k == 1 ? static_cast<void*>(eventsIn) : static_cast<void*>(&emptyIn));
            descriptor->run(instance, kFrames);
            if (k == 2) std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the workers get going
        }
        descriptor->deactivate(instance);
        descriptor->cleanup(instance);
    }

    const LV2_Descriptor* (*lv2Descriptor)(uint32_t);
    UridTable urids;
    LV2_URID_Map map;
    LV2_Feature mapFeature;
    const LV2_Feature* features[2];
    alignas(8) uint8_t eventsIn[512] = {};
    LV2_Atom_Sequence emptyIn{};
    float in[kFrames], outL[kFrames], outR[kFrames];
    bool gotDescriptor = false, instantiated = false;
    LV2_State_Status restored = LV2_STATE_SUCCESS;
};

} // namespace

TEST(Lv2FaultInjection, OutOfMemoryAtEveryStepOfASessionReachesNoHost) {
    void* const library = dlopen(TEMBRIO_LV2_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto lv2Descriptor =
        reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
    ASSERT_NE(lv2Descriptor, nullptr);

    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    long n = 1, refused = 0;
    for (;; ++n) {
        Session session(lv2Descriptor);
        ustawAwarieAlokacji(n);
        session.run();
        const long allocations = ustawAwarieAlokacji(0);
        refused += !session.gotDescriptor + !session.instantiated + (session.restored != LV2_STATE_SUCCESS);
        if (allocations < n) break;
        ASSERT_LT(n, 200000) << "the session never ends";
    }
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(null);
    std::printf("[ %ld allocations failed one by one; %ld calls refused ]\n", n - 1, refused);
    EXPECT_GT(refused, 0);

    Session session(lv2Descriptor);
    session.run();
    EXPECT_TRUE(session.gotDescriptor && session.instantiated);
    EXPECT_EQ(session.restored, LV2_STATE_SUCCESS);
    dlclose(library);
}
