// What an editor view needs of the controller that made it: a reference while the view lives, the controller
// part, the folders last used by the editor's file choices, and taking down the connection towards the view.
// Main thread, all of it.
#pragma once

#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <map>
#include <string>

namespace DISTRHO {

class Vst3ControllerPart;

class Vst3ViewOwner {
  public:
    virtual void holdForView() = 0;    // one more reference on the owner
    virtual void releaseForView() = 0; // drops it again
    // Null before initialize and after terminate.
    virtual Vst3ControllerPart* viewPart() = 0;
    virtual std::map<std::string, std::string>& editorFolders() noexcept = 0;
    virtual void disconnectEditor(v3::IConnectionPoint* editorPoint) = 0;

  protected:
    ~Vst3ViewOwner() = default;
};

} // namespace DISTRHO
