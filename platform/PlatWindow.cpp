// Backend choice, the screen size and the program's cursor across open native windows.
#include "PlatWindow.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "PlatWindowHeadless.h"
#include "PlatWindowX11.h"

// Keeps the process-wide window settings behind one mutex: the backend with its display name, the
// headless screen size, the cursor shape and the registered windows. Creating a window or a
// cursor, or asking for the screen size, copies the backend choice out under the lock and calls
// the backend after releasing it. Cursor shapes and modifier keys instead go through the
// registered windows while the lock is held. The update area and the picture cursor use none of
// this state: a backend gathers rectangles in the area and takes them out as one paint event.
void PlatUpdateArea::Include(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	if (right <= left || bottom <= top)
		return;
	// The empty area's own edges (0, 0, -1, -1) must not join the union: including 20..30 would
	// otherwise give 0..30.
	if (IsEmpty()) {
		fLeft = left;
		fTop = top;
		fRight = right;
		fBottom = bottom;
		return;
	}
	// The union is one bounding box: 0,0,10,10 and 20,20,30,30 become 0,0,30,30, the corners
	// between them included.
	fLeft = std::min(fLeft, left);
	fTop = std::min(fTop, top);
	fRight = std::max(fRight, right);
	fBottom = std::max(fBottom, bottom);
}

bool PlatUpdateArea::TakePaint(PlatEvent* event)
{
	if (IsEmpty())
		return false;
	event->type = kPlatEventPaint;
	event->x = fLeft;
	event->y = fTop;
	event->width = fRight - fLeft;
	event->height = fBottom - fTop;
	*this = PlatUpdateArea();
	return true;
}

namespace {

// Not recursive, and held while windows are called, so a window's SetCursorShape and ModifierKeys
// must not call back into functions that take it. A window's own mutex may be taken inside this
// one, not the other way round.
std::mutex sMutex;
PlatWindowBackend sBackend = kPlatWindowHeadless;
bool sBackendChosen = false;
std::string sDisplayName;
int32_t sHeadlessWidth = 1920;
int32_t sHeadlessHeight = 1080;
int32_t sCursorShape = 0;
std::vector<PlatWindow*> sWindows;

// Without a choice windows are headless: a DISPLAY in the environment is the desktop's, which a
// headless run must never reach.
void ChooseDefault()
{
	// Callers hold sMutex. The first reader settles the default; PlatWindowSetBackend can still
	// replace it.
	if (sBackendChosen)
		return;
	sBackendChosen = true;
	sBackend = kPlatWindowHeadless;
}

}  // namespace

void PlatWindowSetBackend(PlatWindowBackend backend, const char* displayName)
{
	std::lock_guard<std::mutex> lock(sMutex);
	sBackendChosen = true;
	sBackend = backend;
	sDisplayName = displayName != nullptr ? displayName : "";
}

PlatWindowBackend PlatWindowCurrentBackend()
{
	std::lock_guard<std::mutex> lock(sMutex);
	ChooseDefault();
	return sBackend;
}

bool PlatWindowX11Display(std::string* displayName)
{
	std::lock_guard<std::mutex> lock(sMutex);
	ChooseDefault();
	if (sBackend != kPlatWindowX11)
		return false;
	if (displayName != nullptr)
		*displayName = sDisplayName;
	return true;
}

// The backend in force and the display it opens.
static PlatWindowBackend CurrentBackend(std::string* display)
{
	std::lock_guard<std::mutex> lock(sMutex);
	ChooseDefault();
	*display = sDisplayName;
	return sBackend;
}

PlatWindow* PlatWindowCreate()
{
	// A local copy, so the name passed on stays valid even if another thread sets a new one
	// meanwhile.
	std::string display;
	PlatWindowBackend backend = CurrentBackend(&display);
	if (backend == kPlatWindowX11)
		return PlatWindowX11Create(display.empty() ? nullptr : display.c_str());
	return new PlatWindowHeadless();
}

PlatCursor::PlatCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
	int32_t hotY)
{
	// A refused picture leaves the width and height at 0, so PixelAt then answers 0 everywhere.
	if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
		return;
	fWidth = width;
	fHeight = height;
	fHotX = std::clamp(hotX, 0, width - 1);
	fHotY = std::clamp(hotY, 0, height - 1);
	fPixels.assign(pixels, pixels + (size_t)width * (size_t)height);
}

uint32_t PlatCursor::PixelAt(int32_t x, int32_t y) const
{
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return 0;
	return fPixels[(size_t)y * (size_t)fWidth + (size_t)x];
}

PlatCursor* PlatCreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
	int32_t hotY)
{
	// The constructor cannot report failure, so its limits are tested here first and the caller
	// gets null instead of an empty cursor.
	if (pixels == nullptr || width <= 0 || height <= 0 || width > PlatCursor::kMaxSide
		|| height > PlatCursor::kMaxSide)
		return nullptr;
	std::string display;
	PlatWindowBackend backend = CurrentBackend(&display);
	if (backend == kPlatWindowX11)
		return PlatX11CreateCursor(display.empty() ? nullptr : display.c_str(), pixels, width,
			height, hotX, hotY);
	return new PlatCursor(pixels, width, height, hotX, hotY);
}

void PlatScreenSize(int32_t* width, int32_t* height)
{
	std::string display;
	PlatWindowBackend backend;
	{
		// The headless size goes in first, so both outputs are set before the X11 query, which
		// runs without the lock.
		std::lock_guard<std::mutex> lock(sMutex);
		ChooseDefault();
		backend = sBackend;
		display = sDisplayName;
		*width = sHeadlessWidth;
		*height = sHeadlessHeight;
	}
	if (backend == kPlatWindowX11)
		(void)PlatX11ScreenSize(display.empty() ? nullptr : display.c_str(), width, height);
}

void PlatWindowSetHeadlessScreen(int32_t width, int32_t height)
{
	std::lock_guard<std::mutex> lock(sMutex);
	sHeadlessWidth = width;
	sHeadlessHeight = height;
}

void PlatSetCursorShape(int32_t shape)
{
	if (shape < 0 || shape >= kPlatCursorShapes)
		return;
	std::lock_guard<std::mutex> lock(sMutex);
	sCursorShape = shape;
	for (PlatWindow* window : sWindows)
		window->SetCursorShape(shape);
}

int32_t PlatCurrentCursorShape()
{
	std::lock_guard<std::mutex> lock(sMutex);
	return sCursorShape;
}

void PlatWindowRegister(PlatWindow* window)
{
	std::lock_guard<std::mutex> lock(sMutex);
	sWindows.push_back(window);
	// Under the same lock as the push, so no shape change can fall between joining the list and
	// receiving the current shape.
	window->SetCursorShape(sCursorShape);
}

void PlatWindowUnregister(PlatWindow* window)
{
	std::lock_guard<std::mutex> lock(sMutex);
	sWindows.erase(std::remove(sWindows.begin(), sWindows.end(), window), sWindows.end());
}

uint32_t PlatModifierKeys()
{
	std::lock_guard<std::mutex> lock(sMutex);
	return sWindows.empty() ? 0 : sWindows.front()->ModifierKeys();
}
