// The maker's home-page address: the plug-in reports it to the host and the editor's about page shows it.
#pragma once

constexpr const char* stronaDomowa = "https://zorvela.example/tembrio";
