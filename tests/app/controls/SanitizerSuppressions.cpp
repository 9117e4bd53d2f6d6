// The thread sanitizer cannot see the synchronisation inside the system libraries it does not
// instrument: FluidSynth's OpenMP runtime (its sample loading threads) and JACK's own threads.
extern "C" const char* __tsan_default_suppressions()
{
	return "race:libgomp.so.1\n"
		   "called_from_lib:libgomp.so.1\n"
		   "race:libjack.so.0\n";
}
