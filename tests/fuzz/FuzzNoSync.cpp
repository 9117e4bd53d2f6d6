// Linked into every fuzz target: the readers under test save what they read (settings, history
// indexes) through the program's crash-safe replacement, which syncs each file and folder. A
// fuzz run writes only into a temporary folder of its own that nobody needs after a power cut,
// so here a sync returns at once; everything else about the saves (temporary file, rename,
// errors) runs as it does in the program.
#include <unistd.h>

extern "C" int fsync(int fd)
{
	return fd >= 0 ? 0 : -1;
}

extern "C" int fdatasync(int fd)
{
	return fd >= 0 ? 0 : -1;
}
