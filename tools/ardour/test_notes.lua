-- A Lua DSP processor for Ardour that sends a fixed note pattern down a MIDI track, so that a
-- headless export has notes to play without recorded regions.
ardour {
  ["type"] = "dsp",
  name = "Velkor Test Notes",
  category = "Utility",
  license = "MIT",
  author = "Velkor",
  description = [[A C major arpeggio, a note every half second: MIDI for scripted host checks.]]
}

function dsp_ioconfig ()
  return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

local rate = 48000
local position = 0
local keys = { 60, 64, 67, 72 }

function dsp_init (samplerate)
  rate = samplerate
  position = 0
end

function dsp_run (_, _, n_samples)
  local cnt = 1
  local step = math.floor (rate / 2)
  for t = 0, n_samples - 1 do
    local p = position + t
    local phase = p % step
    local key = keys[(math.floor (p / step) % #keys) + 1]
    if phase == 0 then
      midiout[cnt] = { time = t + 1, data = { 0x90, key, 100 } }
      cnt = cnt + 1
    elseif phase == math.floor (step * 0.8) then
      midiout[cnt] = { time = t + 1, data = { 0x80, key, 0 } }
      cnt = cnt + 1
    end
  end
  position = position + n_samples
end
