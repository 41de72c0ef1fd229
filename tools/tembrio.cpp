// tembrio: runs a WAV file through the Tembrio chain, exactly as the plug-in does in a host.
#include "Renderer.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> argumenty(argv + 1, argv + argc);
    return render::uruchom(argumenty);
}
