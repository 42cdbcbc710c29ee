-- Reopens the session play_and_save.lua saved and prints the changed parameter's value.
-- Environment: VELKOR_SESSION_DIR, VELKOR_PARAM (index).
local dir = os.getenv ("VELKOR_SESSION_DIR")
local param = tonumber (os.getenv ("VELKOR_PARAM"))

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (load_session (dir, "velkor"), "session not loaded")
local velkor = nil
for route in Session:get_routes ():iter () do
  local p = route:nth_plugin (0)
  if route:name () == "Velkor" then
    for i = 0, 3 do
      local candidate = route:nth_plugin (i)
      if not candidate:isnil () and candidate:display_name () == "Velkor" then velkor = candidate end
    end
  end
end
assert (velkor, "Velkor missing from the reopened session")
print ("reopened parameter", param, "=", ARDOUR.LuaAPI.get_processor_param (velkor, param, true))
close_session ()
quit ()
