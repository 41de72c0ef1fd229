-- Headless Ardour session with Tembrio on a stereo track, driven by ardour7-lua on the Dummy backend; the
-- plug-in format is TEMBRIO_FORMAT: "lv2" (default) or "vst3".
--   TEMBRIO_MODE=create: new session; a test-signal generator before Tembrio; parameters set; exports
--     "raw" (Tembrio deactivated) and "wet"; session saved.
--   TEMBRIO_MODE=reopen: the saved session loaded again; prints every Tembrio parameter ("param NUMBER
--     VALUE", by Ardour's number); exports "wet2"; saved again.
--   TEMBRIO_MODE=styl: new session; finds each of the styles TEMBRIO_STYLES ("|" between the names) in the
--     plug-in's preset list; exports "raw" (Tembrio deactivated), loads the preset TEMBRIO_STYL, turns the
--     doubler off, exports "styl"; session saved.
--   TEMBRIO_MODE=zmiana (LV2): new session; parameters set; exports "raw" (Tembrio deactivated); the reverb
--     source port automated from Serafa to Hall at TEMBRIO_ZMIANA samples; exports "zmiana" (Ardour
--     freewheels while it exports, and splits its cycle at the automation event); prints the source
--     port's index.
-- TEMBRIO_SESSION is the session folder, TEMBRIO_SECONDS the length of the exports, TEMBRIO_PRESET the
-- export preset's id (32-bit float WAV), TEMBRIO_SETTINGS (when given) the parameters to set.
local mode = os.getenv ("TEMBRIO_MODE")
local dir = os.getenv ("TEMBRIO_SESSION")
local seconds = tonumber (os.getenv ("TEMBRIO_SECONDS") or "4")
local preset = os.getenv ("TEMBRIO_PRESET")
local rate = 48000
local vst3 = os.getenv ("TEMBRIO_FORMAT") == "vst3"
-- Ardour's number of a Tembrio parameter: the LV2 control ports are the parameters in order; VST3 puts
-- two hidden framework parameters in front.
local first = vst3 and 2 or 0

-- Parameter settings by Ardour's number with plain values: TEMBRIO_SETTINGS, "NUMBER=VALUE" separated by
-- spaces (a check derives them from its renderer settings and the parameter table), or else echo on,
-- warmth on, echo time 20, reverb size 50, doubler off.
local settings = {}
for id, value in string.gmatch (os.getenv ("TEMBRIO_SETTINGS") or "", "(%d+)=([^%s]+)") do
	settings[tonumber (id)] = tonumber (value)
end
if next (settings) == nil then
	settings = { [first + 15] = 1, [first + 8] = 1, [first + 16] = 20, [first + 20] = 50, [first + 10] = 0 }
end

AudioEngine:set_backend ("None (Dummy)", "", "")

local function export (name)
	local e = Session:simple_export ()
	e:set_folder (dir .. "/out")
	e:set_name (name)
	e:set_range (0, rate * seconds)
	assert (e:set_preset (preset), "export preset not found")
	assert (e:run_export (), "export " .. name .. " failed")
	print ("exported " .. name)
end

local function tembrio ()
	for r in Session:get_routes ():iter () do
		local i = 0
		while true do
			local p = r:nth_plugin (i)
			if p:isnil () then break end
			if p:display_name () == "Tembrio" then return p:to_insert () end
			i = i + 1
		end
	end
	return nil
end

-- Every Tembrio parameter as Ardour holds it: "param NUMBER VALUE". The LV2 plug-in's 25; of the VST3
-- plug-in, everything Ardour lists after the two hidden ones (so that one too many would show).
local function print_parameters (pi)
	local last = vst3 and pi:plugin (0):parameter_count () - 1 or 24
	for j = first, last do
		local ok = false
		print (string.format ("param %d %.9g", j, ARDOUR.LuaAPI.get_plugin_insert_param (pi, j, ok)))
	end
end

-- A fresh start of the plug-in, so the export begins from a cleared engine as the renderer does; then the
-- session is saved and closed.
local function export_fresh_and_close (pi, name)
	pi:deactivate ()
	pi:activate ()
	export (name)
	Session:save_state ("", false, false, false, false, false)
	close_session ()
end

local function new_session ()
	assert (create_session (dir, "tembrio", rate), "cannot create the session")
	local t = Session:new_audio_track (2, 2, nil, 1, "Glos", ARDOUR.PresentationInfo.max_order,
	                                   ARDOUR.TrackMode.Normal, true):front ()
	local p = vst3 and ARDOUR.LuaAPI.new_plugin (Session, "Tembrio", ARDOUR.PluginType.VST3, "")
	          or ARDOUR.LuaAPI.new_plugin (Session, "https://zorvela.example/tembrio", ARDOUR.PluginType.LV2, "")
	assert (not p:isnil (), "Tembrio not found")
	assert (t:add_processor_by_index (p, 0, nil, true) == 0)
	local g = ARDOUR.LuaAPI.new_luaproc (Session, "Tembrio test signal")
	assert (not g:isnil (), "generator not found")
	assert (t:add_processor_by_index (g, 0, nil, true) == 0)
	return p:to_insert ()
end

if mode == "create" then
	local pi = new_session ()
	for id, value in pairs (settings) do
		assert (ARDOUR.LuaAPI.set_plugin_insert_param (pi, id, value))
	end
	pi:deactivate ()
	export ("raw")
	pi:activate ()
	export ("wet")
	Session:save_state ("", false, false, false, false, false)
	close_session ()
elseif mode == "reopen" then
	assert (load_session (dir, "tembrio"), "cannot load the session")
	local pi = tembrio ()
	assert (pi, "Tembrio missing after reopening")
	print_parameters (pi)
	export_fresh_and_close (pi, "wet2")
elseif mode == "styl" then
	local pi = new_session ()
	local plug = pi:plugin (0)
	for name in string.gmatch (os.getenv ("TEMBRIO_STYLES"), "[^|]+") do
		local found = plug:preset_by_label (name)
		assert (found, "no preset \"" .. name .. "\"")
		print ("preset " .. name .. " " .. found.uri)
	end
	assert (not plug:preset_by_label ("Własne"), "a preset that is no style")
	pi:deactivate ()
	export ("raw")
	pi:activate ()
	local chosen = os.getenv ("TEMBRIO_STYL")
	assert (plug:load_preset (plug:preset_by_label (chosen)), "cannot load \"" .. chosen .. "\"")
	-- The doubler off: its LFOs run on while Ardour idles before an export (the renderer is told the same).
	assert (ARDOUR.LuaAPI.set_plugin_insert_param (pi, first + 10, 0))
	print_parameters (pi)
	export_fresh_and_close (pi, "styl")
elseif mode == "zmiana" then
	local pi = new_session ()
	for id, value in pairs (settings) do
		assert (ARDOUR.LuaAPI.set_plugin_insert_param (pi, id, value))
	end
	local plug = pi:plugin (0)
	-- The reverb source port, found by its name among the plug-in's parameters.
	local source = nil
	for n = 0, plug:parameter_count () - 1 do
		local port = plug:parameter_label (n)
		if port == "Źródło pogłosu" then source = n end
	end
	assert (source, "no port \"Źródło pogłosu\"")
	print ("source port " .. source)
	pi:deactivate ()
	export ("raw")
	pi:activate ()
	local at = tonumber (os.getenv ("TEMBRIO_ZMIANA"))
	local ac = pi:to_automatable ():automation_control (
		Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, source), true)
	assert (not ac:isnil (), "no automation control for the source port")
	-- A step: Serafa until the change, Hall from it on.
	local list = ac:alist ()
	list:set_interpolation (Evoral.InterpolationStyle.Discrete)
	list:add (Temporal.timepos_t (0), 0, false, true)
	list:add (Temporal.timepos_t (at), 1, false, true)
	ac:set_automation_state (ARDOUR.AutoState.Play)
	pi:deactivate ()
	pi:activate ()
	export ("zmiana")
	Session:save_state ("", false, false, false, false, false)
	close_session ()
end
