ardour {
	["type"]    = "dsp",
	name        = "Velkor Test Notes",
	category    = "Utility",
	license     = "MIT",
	author      = "Velkor",
	description = [[Plays a fixed phrase from the transport position, so that a session renders notes without a MIDI region.]]
}

-- { start in seconds, key, velocity }; every note lasts 0.4 s.
local phrase = { {0.25, 48, 100}, {0.5, 60, 110}, {0.75, 64, 90}, {1.0, 67, 100}, {1.5, 72, 127} }
local length = 0.4

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_run (_, _, n_samples)
	if not Session:transport_rolling () then return end
	local pos = Session:transport_sample ()
	local rate = Session:nominal_sample_rate ()
	local events = {}
	for _, n in ipairs (phrase) do
		local on = math.floor (n[1] * rate)
		local off = math.floor ((n[1] + length) * rate)
		if on >= pos and on < pos + n_samples then
			events[#events + 1] = { time = on - pos + 1, data = { 0x90, n[2], n[3] } }
		end
		if off >= pos and off < pos + n_samples then
			events[#events + 1] = { time = off - pos + 1, data = { 0x80, n[2], 0 } }
		end
	end
	table.sort (events, function (a, b) return a.time < b.time end)
	for i, e in ipairs (events) do midiout[i] = e end
end
