// tembrio: runs a WAV file through the Tembrio chain, exactly as the plug-in does in a host, or draws the
// plug-in's editor window into a PNG (--okno).
#include "PlikSystemowy.hpp"
#include "RenderOkna.hpp"
#include "Renderer.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> argumenty = render::argumentyProgramu(argc, argv);
    if (render::czyTrybOkna(argumenty)) return render::uruchomOkno(argumenty);
    // The help of both modes, whatever else the line holds.
    if (render::czyPomoc(argumenty)) return render::uruchomOkno({"--pomoc"});
    return render::uruchom(argumenty);
}
