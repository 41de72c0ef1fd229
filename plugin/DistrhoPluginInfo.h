// Build-time configuration that the plug-in framework reads.
#pragma once

#define DISTRHO_PLUGIN_NAME "Tembrio"
#define DISTRHO_PLUGIN_BRAND "Zorvela"
#define DISTRHO_PLUGIN_URI "https://zorvela.example/tembrio"
#define DISTRHO_PLUGIN_BRAND_ID d_cconst('Z', 'r', 'v', 'l')
#define DISTRHO_PLUGIN_UNIQUE_ID d_cconst('T', 'm', 'b', 'r')
#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 0
#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_PLUGIN_IS_SYNTH 0
