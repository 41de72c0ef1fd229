ardour {
	["type"]    = "dsp",
	name        = "Tembrio test signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Tembrio",
	description = [[A deterministic test signal while the transport rolls: a sung vowel with vibrato and short hiss bursts; silence while stopped.]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local rate = 48000
local n = 0        -- samples since the transport started rolling
local seed = 12345 -- noise generator, restarted with n

function dsp_init (r)
	rate = r
end

function dsp_run (ins, outs, n_samples)
	local a = {}
	if not Session:transport_rolling () then
		n = 0
		seed = 12345
		for s = 1, n_samples do a[s] = 0 end
	else
		for s = 1, n_samples do
			local t = n / rate
			local f0 = 220 * (1 + 0.01 * math.sin (2 * math.pi * 5.5 * t))
			local v = 0
			for h = 1, 8 do
				v = v + math.sin (2 * math.pi * h * f0 * t) / h
			end
			seed = (seed * 1103515245 + 12345) % 2147483648
			local hiss = (seed / 1073741824 - 1) * ((math.floor (t * 2) % 2 == 1) and 0.2 or 0.0)
			a[s] = 0.25 * v * (0.5 + 0.5 * math.sin (2 * math.pi * 0.7 * t)) + hiss
			n = n + 1
		end
	end
	for c = 1, #outs do
		outs[c]:set_table (a, n_samples)
	end
end
