-- Ardour's headless Lua session tool drives the Linux VST build of Velkor: "create" makes a
-- session with a MIDI track holding the note generator and Velkor, sets Volume (row 0) to 0.5,
-- exports a WAV and saves; "restore" reopens the saved session, prints Volume and exports again.
-- Run by tools/ardour/vst2_session_check.sh, which sets the variables read here.
local mode = os.getenv ("VELKOR_MODE")
local dir = os.getenv ("VELKOR_SESSION_DIR")
local out = os.getenv ("VELKOR_EXPORT_DIR")
local vst = os.getenv ("VELKOR_VST_DIR")
local rate = 48000
local seconds = 3
local wav_preset = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour's "WAV @ session-rate"

ARDOUR.config ():set_hide_dummy_backend (false)
ARDOUR.config ():set_plugin_path_lxvst (vst)
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")

local function velkor_of (track)
	local i = 0
	while true do
		local p = track:nth_plugin (i)
		if p:isnil () then return nil end
		if p:name () == "Velkor" then return p end
		i = i + 1
	end
end

local function export (name)
	local e = Session:simple_export ()
	e:set_folder (out)
	e:set_name (name)
	e:set_range (0, seconds * rate)
	assert (e:set_preset (wav_preset), "no WAV export preset")
	assert (e:run_export (), "export failed")
	print ("exported " .. name)
end

if mode == "create" then
	assert (create_session (dir, "velkor", rate), "could not create the session")
	local info = ARDOUR.LuaAPI.new_plugin_info ("Velkor", ARDOUR.PluginType.LXVST)
	assert (not info:isnil (), "Velkor is not among Ardour's Linux VST plug-ins")
	local tracks = Session:new_midi_track (
		ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		true, info, nil, nil, 1, "Velkor", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
		true, false)
	local track = tracks:front ()
	local notes = ARDOUR.LuaAPI.new_luaproc (Session, "Velkor Test Notes")
	assert (not notes:isnil (), "note generator script not found")
	assert (track:add_processor_by_index (notes, 0, nil, true) == 0, "could not add the note generator")
	local velkor = velkor_of (track)
	assert (velkor, "Velkor was not added to the track")
	ARDOUR.LuaAPI.set_processor_param (velkor, 0, 0.5)
	print ("volume set", ARDOUR.LuaAPI.get_processor_param (velkor, 0))
	export ("velkor_vst2_created")
	Session:save_state ("", false, false, false, false, false)
	-- Lua must not hold session objects past close_session: Ardour frees them there.
	tracks, track, notes, velkor = nil, nil, nil, nil
	collectgarbage ()
	close_session ()
elseif mode == "restore" then
	assert (load_session (dir, "velkor"), "could not load the session")
	local track = Session:route_by_name ("Velkor")
	assert (not track:isnil (), "track missing")
	local velkor = velkor_of (track)
	assert (velkor, "Velkor missing after restore")
	print ("volume restored", ARDOUR.LuaAPI.get_processor_param (velkor, 0))
	export ("velkor_vst2_restored")
	track, velkor = nil, nil
	collectgarbage ()
	close_session ()
end
