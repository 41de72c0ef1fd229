-- Headless Ardour session with Tembrio on a stereo track, driven by ardour7-lua on the Dummy backend.
--   TEMBRIO_MODE=create: new session; a test-signal generator before Tembrio; parameters set; exports
--     "raw" (Tembrio deactivated) and "wet"; session saved.
--   TEMBRIO_MODE=reopen: the saved session loaded again; prints every Tembrio parameter; exports "wet2";
--     saved again.
-- TEMBRIO_SESSION is the session folder, TEMBRIO_SECONDS the length of the exports, TEMBRIO_SETTINGS the
-- parameters to set.
local mode = os.getenv ("TEMBRIO_MODE")
local dir = os.getenv ("TEMBRIO_SESSION")
local seconds = tonumber (os.getenv ("TEMBRIO_SECONDS") or "4")
local rate = 48000
local preset = "5e1b0c1e-7a3d-4c1a-9d3e-0b2a4f6c8e10" -- float.preset: 32-bit float WAV

-- Parameter settings by host id with plain values, "ID=VALUE" separated by spaces; the check script
-- derives them from its renderer settings and the parameter table.
local settings = {}
for id, value in string.gmatch (os.getenv ("TEMBRIO_SETTINGS") or "", "(%d+)=([^%s]+)") do
	settings[tonumber (id)] = tonumber (value)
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

if mode == "create" then
	assert (create_session (dir, "tembrio", rate), "cannot create the session")
	local t = Session:new_audio_track (2, 2, nil, 1, "Glos", ARDOUR.PresentationInfo.max_order,
	                                   ARDOUR.TrackMode.Normal, true):front ()
	local p = ARDOUR.LuaAPI.new_plugin (Session, "Tembrio", ARDOUR.PluginType.VST3, "")
	assert (not p:isnil (), "Tembrio not found")
	assert (t:add_processor_by_index (p, 0, nil, true) == 0)
	local g = ARDOUR.LuaAPI.new_luaproc (Session, "Tembrio test signal")
	assert (not g:isnil (), "generator not found")
	assert (t:add_processor_by_index (g, 0, nil, true) == 0)
	local pi = p:to_insert ()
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
	local plug = pi:plugin (0)
	for j = 2, plug:parameter_count () - 1 do
		local ok = false
		print (string.format ("param %d %.9g", j, ARDOUR.LuaAPI.get_plugin_insert_param (pi, j, ok)))
	end
	-- A fresh start of the plug-in, so the export begins from a cleared engine as the renderer does.
	pi:deactivate ()
	pi:activate ()
	export ("wet2")
	Session:save_state ("", false, false, false, false, false)
	close_session ()
end
