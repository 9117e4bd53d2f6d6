// The plug-in probe: a process of its own for one plug-in, started afresh by the host for each
// probe. It loads the plug-in, writes an instrument's file into the folder named (or none for
// "-") and reports what it found on descriptor 3; a plug-in that crashes or hangs here costs
// only this process.
#include <string.h>
#include <unistd.h>

#include "playback/VstHost.h"

namespace {

constexpr int kReport = 3;

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 3)
		return 2;
	const char* folder = strcmp(argv[2], "-") != 0 ? argv[2] : nullptr;
	VstProbeResult found;
	VstHost::ProbeHere(argv[1], folder, &found);
	const ssize_t written = write(kReport, &found, sizeof(found));
	// Nothing of the plug-in's is closed or unloaded: it ends with the process.
	_exit(written == (ssize_t)sizeof(found) ? 0 : 1);
}
