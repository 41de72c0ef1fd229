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
    for (const std::string& a : argumenty)
        if (a == "-h" || a == "--help" || a == "--pomoc") return render::uruchomOkno({a});
    return render::uruchom(argumenty);
}
