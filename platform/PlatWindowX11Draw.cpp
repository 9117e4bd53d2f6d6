// The X11 window's drawing: the back buffer, in a shared-memory image where the server offers
// MIT-SHM and in the client's memory otherwise, its copies to the screen, the queued and the
// immediate paints, and the cursors, shape cursors and picture cursors made through Render.
#include "PlatWindowX11.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include "PlatWindowX11Private.h"

void PlatWindowX11::_FreeImage()
{
	if (fImage == nullptr)
		return;
	if (fImageIsShm) {
		XShmDetach(fDisplay, &fShm);
		XSync(fDisplay, False);
		fImage->data = nullptr;
		XDestroyImage(fImage);
		shmdt(fShm.shmaddr);
		fShm = {};
	} else {
		XDestroyImage(fImage);  // frees the pixels too
	}
	fImage = nullptr;
	fImageIsShm = false;
}

uint32_t* PlatWindowX11::AllocateBackBuffer(int32_t width, int32_t height, int32_t* stride)
{
	if (fDisplay == nullptr || width <= 0 || height <= 0)
		return nullptr;
	XLockDisplay(fDisplay);
	_FreeImage();
	int screen = DefaultScreen(fDisplay);
	Visual* visual = DefaultVisual(fDisplay, screen);
	if (fUseShm) {
		fImage = XShmCreateImage(fDisplay, visual, 24, ZPixmap, nullptr, &fShm, (unsigned)width,
			(unsigned)height);
		if (fImage != nullptr) {
			fShm.shmid = shmget(IPC_PRIVATE, (size_t)fImage->bytes_per_line * (size_t)height,
				IPC_CREAT | 0600);
			if (fShm.shmid >= 0) {
				fShm.shmaddr = fImage->data = (char*)shmat(fShm.shmid, nullptr, 0);
				fShm.readOnly = False;
				gX11LastError.store(0);
				bool attached = fShm.shmaddr != (char*)-1 && XShmAttach(fDisplay, &fShm);
				XSync(fDisplay, False);
				// Marked for removal at once: the segment goes when both sides detach.
				shmctl(fShm.shmid, IPC_RMID, nullptr);
				if (attached && gX11LastError.load() == 0) {
					fImageIsShm = true;
				} else {
					if (fShm.shmaddr != (char*)-1)
						shmdt(fShm.shmaddr);
					fUseShm = false;
				}
			} else {
				fUseShm = false;
			}
			if (!fImageIsShm) {
				fImage->data = nullptr;
				XDestroyImage(fImage);
				fImage = nullptr;
				fShm = {};
			}
		} else {
			fUseShm = false;
		}
	}
	if (fImage == nullptr) {
		char* pixels = (char*)calloc((size_t)width * (size_t)height, 4);
		// The image owns the pixels from here on and frees them with itself.
		// NOLINTBEGIN(clang-analyzer-unix.Malloc)
		if (pixels != nullptr) {
			fImage = XCreateImage(fDisplay, visual, 24, ZPixmap, 0, pixels, (unsigned)width,
				(unsigned)height, 32, width * 4);
			if (fImage == nullptr)
				free(pixels);
		}
	}
	uint32_t* result = nullptr;
	// NOLINTEND(clang-analyzer-unix.Malloc)
	if (fImage != nullptr) {
		fBufferWidth = width;
		fBufferHeight = height;
		if (stride != nullptr)
			*stride = fImage->bytes_per_line;
		result = (uint32_t*)fImage->data;
	}
	_UnlockDisplay();
	return result;
}

void PlatWindowX11::CopyToScreen(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	const int32_t edges[4] = {left, top, right, bottom};
	CopyRectsToScreen(edges, 1);
}

void PlatWindowX11::CopyRectsToScreen(const int32_t* edges, int32_t count)
{
	if (fDisplay == nullptr || fImage == nullptr || count <= 0)
		return;
	XLockDisplay(fDisplay);
	bool copied = false;
	for (int32_t i = 0; i < count; i++) {
		const int32_t left = std::max(edges[4 * i], 0);
		const int32_t top = std::max(edges[4 * i + 1], 0);
		const int32_t right = std::min(edges[4 * i + 2], fBufferWidth);
		const int32_t bottom = std::min(edges[4 * i + 3], fBufferHeight);
		if (right <= left || bottom <= top)
			continue;
		copied = true;
		if (fImageIsShm) {
			XShmPutImage(fDisplay, fWindow, fGC, fImage, left, top, left, top,
				(unsigned)(right - left), (unsigned)(bottom - top), False);
		} else {
			// The pixels go into the request itself.
			XPutImage(fDisplay, fWindow, fGC, fImage, left, top, left, top,
				(unsigned)(right - left), (unsigned)(bottom - top));
		}
	}
	if (copied) {
		// The server reads shared pixels when it gets to a request, not when it is sent: the
		// copies are done only once it has answered. A composite that follows at once may draw
		// beyond what they copy (an immediate invalidation copies only its own rectangle), and
		// the server would otherwise show that area half drawn, with nothing to copy it again.
		if (fImageIsShm)
			XSync(fDisplay, False);
		else
			XFlush(fDisplay);
	}
	_UnlockDisplay();
	if (copied && !IsWindowThread())
		_Wake();
}

void PlatWindowX11::Sync()
{
	if (fDisplay == nullptr)
		return;
	XLockDisplay(fDisplay);
	XSync(fDisplay, False);
	_UnlockDisplay();
	if (!IsWindowThread())
		_Wake();
}

void PlatWindowX11::InvalidateNative(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (right <= left || bottom <= top || fEnded)
		return;
	fUpdate.Include(left, top, right, bottom);
	if (!fPaintQueued) {
		fPaintQueued = true;
		fRequests.push_back([this] { _PaintPending(); });
		if (fWakePipe[1] >= 0) {
			char byte = 1;
			(void)!write(fWakePipe[1], &byte, 1);
		}
	}
}

void PlatWindowX11::_PaintPending()
{
	PlatEvent event;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fPaintQueued = false;
		if (!fUpdate.TakePaint(&event))
			return;
	}
	_Deliver(event);
}

void PlatWindowX11::PaintNow()
{
	if (IsWindowThread()) {
		_PaintPending();
		return;
	}
	std::unique_lock<std::mutex> lock(fMutex);
	if (fEnded || !fStarted)
		return;
	bool done = false;
	fRequests.push_front([this, &done] {
		_PaintPending();
		std::lock_guard<std::mutex> inner(fMutex);
		done = true;
		fCondition.notify_all();
	});
	if (fWakePipe[1] >= 0) {
		char byte = 1;
		(void)!write(fWakePipe[1], &byte, 1);
	}
	fCondition.wait(lock, [this, &done] { return done || fEnded; });
}

void PlatWindowX11::SetCursorShape(int32_t shape)
{
	if (shape < 0 || shape >= kPlatCursorShapes)
		return;
	_Queue([this, shape] {
		XLockDisplay(fDisplay);
		if (fCursors[shape] != 0 && fPictureCursor.load() == 0)
			XDefineCursor(fDisplay, fWindow, fCursors[shape]);
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::SetPictureCursor(const PlatCursor* cursor)
{
	if (fDisplay == nullptr || fWindow == 0)
		return;
	const int32_t shape = PlatCurrentCursorShape();
	const Cursor native = cursor != nullptr ? (Cursor)cursor->NativeHandle() : 0;
	XLockDisplay(fDisplay);
	fPictureCursor.store(native);
	if (native != 0)
		XDefineCursor(fDisplay, fWindow, native);
	else if (shape >= 0 && shape < kPlatCursorShapes && fCursors[shape] != 0)
		XDefineCursor(fDisplay, fWindow, fCursors[shape]);
	XFlush(fDisplay);
	_UnlockDisplay();
}

namespace {

// A picture cursor whose X cursor lives on the process's cursor connection; X resources may be
// used by every connection, so any window can show it.
class PlatX11Cursor : public PlatCursor {
public:
	PlatX11Cursor(Display* display, const uint32_t* pixels, int32_t width, int32_t height,
		int32_t hotX, int32_t hotY) :
		PlatCursor(pixels, width, height, hotX, hotY),
		fDisplay(display)
	{
		if (display == nullptr || fWidth == 0)
			return;
		std::lock_guard<std::mutex> hold(Lock());
		int event = 0, error = 0;
		XRenderPictFormat* format = XRenderQueryExtension(display, &event, &error)
			? XRenderFindStandardFormat(display, PictStandardARGB32)
			: nullptr;
		if (format == nullptr)
			return;
		// Render takes premultiplied pixels.
		std::vector<uint32_t> premultiplied(fPixels.size());
		for (size_t i = 0; i < fPixels.size(); i++) {
			const uint32_t p = fPixels[i];
			const uint32_t a = p >> 24;
			const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
			const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
			const uint32_t b = (p & 0xFF) * a / 255;
			premultiplied[i] = a << 24 | r << 16 | g << 8 | b;
		}
		const Window root = DefaultRootWindow(display);
		Pixmap pixmap = XCreatePixmap(display, root, (unsigned)fWidth, (unsigned)fHeight, 32);
		GC gc = XCreateGC(display, pixmap, 0, nullptr);
		XImage* image = XCreateImage(display, nullptr, 32, ZPixmap, 0, (char*)premultiplied.data(),
			(unsigned)fWidth, (unsigned)fHeight, 32, fWidth * 4);
		if (image != nullptr) {
			XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, (unsigned)fWidth, (unsigned)fHeight);
			image->data = nullptr;  // the vector keeps its pixels
			XDestroyImage(image);
			Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
			fCursor = XRenderCreateCursor(display, picture, (unsigned)fHotX, (unsigned)fHotY);
			XRenderFreePicture(display, picture);
		}
		XFreeGC(display, gc);
		XFreePixmap(display, pixmap);
		XSync(display, False);
	}
	~PlatX11Cursor() override
	{
		if (fCursor == 0)
			return;
		std::lock_guard<std::mutex> hold(Lock());
		XFreeCursor(fDisplay, fCursor);
		XFlush(fDisplay);
	}

	unsigned long NativeHandle() const override { return fCursor; }

	static std::mutex& Lock()
	{
		static std::mutex sLock;
		return sLock;
	}

private:
	Display* fDisplay;
	Cursor fCursor = 0;
};

}  // namespace

PlatCursor* PlatX11CreateCursor(const char* displayName, const uint32_t* pixels, int32_t width,
	int32_t height, int32_t hotX, int32_t hotY)
{
	PlatX11Init();
	// One connection per display name, kept for the process: a cursor lives as long as it.
	static std::map<std::string, Display*> sDisplays;
	Display* display = nullptr;
	{
		std::lock_guard<std::mutex> hold(PlatX11Cursor::Lock());
		const std::string name = displayName != nullptr ? displayName : "";
		auto found = sDisplays.find(name);
		if (found == sDisplays.end())
			found = sDisplays.emplace(name, XOpenDisplay(displayName)).first;
		display = found->second;
	}
	PlatX11Cursor* cursor = new PlatX11Cursor(display, pixels, width, height, hotX, hotY);
	if (cursor->Width() == 0) {
		delete cursor;
		return nullptr;
	}
	return cursor;
}
