-- A new Ardour session for the window check, made by ardour7-lua on the Dummy backend: one stereo track
-- "Glos" with Tembrio, parameters set, saved. No export, so nothing here touches Ardour's export code.
-- TEMBRIO_SESSION is the session folder (the session is named "sesja"), TEMBRIO_SETTINGS the parameters
-- to set as "ID=VALUE" pairs separated by spaces, by host id with plain values.
local dir = os.getenv ("TEMBRIO_SESSION")
local settings = {}
for id, value in string.gmatch (os.getenv ("TEMBRIO_SETTINGS") or "", "(%d+)=([^%s]+)") do
	settings[tonumber (id)] = tonumber (value)
end

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (dir, "sesja", 48000), "cannot create the session")
local t = Session:new_audio_track (2, 2, nil, 1, "Glos", ARDOUR.PresentationInfo.max_order,
                                   ARDOUR.TrackMode.Normal, true):front ()
local p = ARDOUR.LuaAPI.new_plugin (Session, "Tembrio", ARDOUR.PluginType.VST3, "")
assert (not p:isnil (), "Tembrio not found")
assert (t:add_processor_by_index (p, 0, nil, true) == 0)
local pi = p:to_insert ()
for id, value in pairs (settings) do
	assert (ARDOUR.LuaAPI.set_plugin_insert_param (pi, id, value))
end
-- The values reach the plug-in's processor, whose state the session saves, with the next audio blocks.
ARDOUR.LuaAPI.usleep (1000000)
Session:save_state ("", false, false, false, false, false)
print ("session saved")
close_session ()
