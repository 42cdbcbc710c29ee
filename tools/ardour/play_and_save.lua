-- Headless Ardour session for the VST3 module (or the LV2 one): a MIDI track with Velkor behind
-- the test note generator, an exported WAV, one parameter changed and the session saved.
-- Environment: VELKOR_SESSION_DIR, VELKOR_EXPORT_DIR, VELKOR_PARAM (index), VELKOR_VALUE,
-- VELKOR_PLUGIN_TYPE ("VST3" when unset, or "LV2").
local dir = os.getenv ("VELKOR_SESSION_DIR")
local export_dir = os.getenv ("VELKOR_EXPORT_DIR")
local param = tonumber (os.getenv ("VELKOR_PARAM"))
local value = tonumber (os.getenv ("VELKOR_VALUE"))

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (dir, "velkor", 48000), "session not created")

local plugin_type = os.getenv ("VELKOR_PLUGIN_TYPE") or "VST3"
local info = ARDOUR.LuaAPI.new_plugin_info ("Velkor", ARDOUR.PluginType[plugin_type])
assert (not info:isnil (), "Velkor is not among the scanned " .. plugin_type .. " plug-ins")
local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
  ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1,
  "Velkor", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local velkor = track:nth_plugin (0)
assert (not velkor:isnil (), "Velkor was not loaded on the MIDI track")
print ("loaded:", velkor:display_name (), "parameters:", velkor:to_plugininsert ():plugin (0):parameter_count ())

local notes = ARDOUR.LuaAPI.new_luaproc (Session, "Velkor Test Notes")
assert (not notes:isnil (), "test note generator missing")
assert (track:add_processor_by_index (notes, 0, nil, true) == 0, "note generator not inserted")

local export = Session:simple_export ()
export:set_name ("velkor-notes")
export:set_folder (export_dir)
export:set_range (0, 4 * 48000)
assert (export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset")
assert (export:run_export (), "export failed")

local before = ARDOUR.LuaAPI.get_processor_param (velkor, param, true)
assert (ARDOUR.LuaAPI.set_processor_param (velkor, param, value), "parameter not set")
print ("parameter", param, "changed from", before, "to", ARDOUR.LuaAPI.get_processor_param (velkor, param, true))
Session:save_state ("", false, false, false)
close_session ()
quit ()
