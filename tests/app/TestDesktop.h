// A desktop of the test's own: an Xvfb of the size asked for with a window manager on it, as a
// user's screen is. While it lives, the program driver (AppDriver) starts the program on it; its
// destructor stops both servers and gives the driver back the test services' display.
#pragma once

#include <string>

#include <sys/types.h>

class TestDesktop {
public:
	TestDesktop(int width, int height);
	~TestDesktop();

	TestDesktop(const TestDesktop&) = delete;
	TestDesktop& operator=(const TestDesktop&) = delete;

	// Why there is no desktop (no Xvfb or window manager installed, one did not start); empty
	// when it runs.
	const std::string& Missing() const { return fMissing; }
	// The display's name (":12").
	const std::string& DisplayName() const { return fDisplay; }
	int Width() const { return fWidth; }
	int Height() const { return fHeight; }

	// The window manager's program.
	static const char* WindowManager();

private:
	void _Stop();

	int fWidth;
	int fHeight;
	std::string fMissing;
	std::string fDisplay;
	std::string fSavedDisplay;
	bool fHadDisplay = false;
	pid_t fServer = -1;
	pid_t fManager = -1;
};
