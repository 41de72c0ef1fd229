// The plug-in's identity constants (name, ids, port counts), read by the plug-in object when the framework asks
// for them.
#pragma once

#define DISTRHO_PLUGIN_NAME "Tembrio"
#define DISTRHO_PLUGIN_BRAND_ID d_cconst('Z', 'r', 'v', 'l')
#define DISTRHO_PLUGIN_UNIQUE_ID d_cconst('T', 'm', 'b', 'r')
#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
