// Reference counting for the test host's objects: counts only, the test owns the object.
#pragma once

#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace testhost {

// Answers queryInterface for the listed identifiers with `self`.
inline v3::tresult answerQuery(const char* iid, void** obj, void* self, std::initializer_list<v3::Iid> iids,
                               std::atomic<int32_t>& count) {
    for (const v3::Iid& known : iids) {
        if (v3::sameIid(iid, known)) {
            ++count;
            *obj = self;
            return v3::kResultOk;
        }
    }
    *obj = nullptr;
    return v3::kNoInterface;
}

} // namespace testhost
