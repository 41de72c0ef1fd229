// Making and sending the exchange messages: a message from the host application's factory, its target
// attribute "__dpf_msg_target__" (1 for the controller, 2 for the editor) and the attributes of one kind.
// Threads: main thread only.
#pragma once

#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <string>

namespace DISTRHO {

constexpr int64_t kTargetController = 1;
constexpr int64_t kTargetEditor = 2;

// A new message with the identifier set, or null (with the framework's check lines) when the host cannot
// make one. The caller releases it.
v3::IMessage* createMessage(v3::IHostApplication* hostApplication, const char* id);

// Each sends one message to `to` and releases it; the receiver's result, or the failure to make it.
v3::tresult sendPlainMessage(v3::IHostApplication* host, v3::IConnectionPoint* to, const char* id,
                             int64_t target);
v3::tresult sendParameterMessage(v3::IHostApplication* host, v3::IConnectionPoint* to, int64_t target,
                                 uint32_t rindex, double value);
v3::tresult sendEditMessage(v3::IHostApplication* host, v3::IConnectionPoint* to, uint32_t rindex,
                            bool started);
v3::tresult sendStateMessage(v3::IHostApplication* host, v3::IConnectionPoint* to, int64_t target,
                             const std::string& key, const std::string& value);

} // namespace DISTRHO
