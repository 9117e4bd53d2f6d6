// The XDND drop target.
#include "PlatXdnd.h"

#include <X11/Xatom.h>

#include "PlatUriList.h"
#include "PlatX11Messages.h"

namespace {

// Passing False creates a name the server does not know yet, so the atoms compared later are real
// ones even if no other program has used them.
Atom Intern(Display* display, const char* name)
{
	return XInternAtom(display, name, False);
}

}  // namespace

PlatXdndTarget::PlatXdndTarget(Display* display, Window window, PlatXdndListener* listener) :
	fDisplay(display),
	fWindow(window),
	fListener(listener)
{
	fAware = Intern(display, "XdndAware");
	fEnter = Intern(display, "XdndEnter");
	fPosition = Intern(display, "XdndPosition");
	fStatus = Intern(display, "XdndStatus");
	fLeave = Intern(display, "XdndLeave");
	fDropAtom = Intern(display, "XdndDrop");
	fFinished = Intern(display, "XdndFinished");
	fSelection = Intern(display, "XdndSelection");
	fTypeList = Intern(display, "XdndTypeList");
	fActionCopy = Intern(display, "XdndActionCopy");
	fUriList = Intern(display, "text/uri-list");
	fProperty = Intern(display, "MELVANTA_XDND_DATA");
	// Xlib takes format 32 property data as an array of longs, even where a long has 64 bits, so
	// the version must be a long and not an int32_t.
	const long version = kVersion;
	XChangeProperty(display, window, fAware, XA_ATOM, 32, PropModeReplace,
		(const unsigned char*)&version, 1);
}

PlatXdndTarget::~PlatXdndTarget() = default;

// Forgets the current drag but keeps fLastX and fLastY: _Deliver resets first and still reports
// the drop at the last position.
void PlatXdndTarget::_Reset()
{
	fSource = None;
	fSourceVersion = 0;
	fAccepts = false;
	fRequested = false;
	fDropPending = false;
	fHasData = false;
	fPaths.clear();
}

// Tells the caller whether the event belonged to the protocol, not whether it changed anything: a
// leave or position from a window other than the current source is ignored and still returns true.
bool PlatXdndTarget::HandleEvent(const XEvent& event)
{
	if (event.type == SelectionNotify) {
		if (event.xselection.requestor != fWindow || event.xselection.selection != fSelection)
			return false;
		_DataArrived(event.xselection);
		return true;
	}
	if (event.type != ClientMessage || event.xclient.window != fWindow
		|| event.xclient.format != 32)
		return false;
	const XClientMessageEvent& message = event.xclient;
	if (message.message_type == fEnter)
		_Enter(message);
	else if (message.message_type == fPosition)
		_Position(message);
	else if (message.message_type == fLeave) {
		if ((Window)message.data.l[0] == fSource)
			_Leave();
	} else if (message.message_type == fDropAtom)
		_Drop(message);
	else
		return false;
	return true;
}

void PlatXdndTarget::_Enter(const XClientMessageEvent& message)
{
	// A drag that never left (its program gone, or a second one announced over it) ends first,
	// so that the new one is not shown the old one's files.
	if (fSource != None)
		_Leave();
	_Reset();
	fSource = (Window)message.data.l[0];
	// The top byte of the second word is the source's version and bit 0 says that the types are in
	// a property. 0x05000001 gives version 5 with a type list; 0x05000000 gives version 5 with the
	// types in the message.
	fSourceVersion = (message.data.l[1] >> 24) & 0xFF;
	if (fSourceVersion > kVersion)
		fSourceVersion = kVersion;
	// Up to three types travel in the message; more are listed on the source window.
	if ((message.data.l[1] & 1) == 0) {
		for (int i = 2; i <= 4; i++)
			fAccepts = fAccepts || (Atom)message.data.l[i] == fUriList;
		return;
	}
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	// The length counts 32-bit units, so up to 256 types are looked at. If the read fails,
	// fAccepts stays false and the source is told so at its next position.
	if (XGetWindowProperty(fDisplay, fSource, fTypeList, 0, 256, False, XA_ATOM, &type, &format,
			&count, &after, &data)
			== Success
		&& data != nullptr && format == 32) {
		const Atom* types = (const Atom*)data;
		for (unsigned long i = 0; i < count; i++)
			fAccepts = fAccepts || types[i] == fUriList;
	}
	if (data != nullptr)
		XFree(data);
}

// Turns root coordinates into window coordinates and keeps them, since the drop message carries no
// position of its own.
void PlatXdndTarget::_ToWindow(int32_t rootX, int32_t rootY)
{
	int x = 0, y = 0;
	Window child = None;
	XTranslateCoordinates(fDisplay, DefaultRootWindow(fDisplay), fWindow, rootX, rootY, &x, &y,
		&child);
	fLastX = x;
	fLastY = y;
}

void PlatXdndTarget::_Position(const XClientMessageEvent& message)
{
	if (fSource == None || (Window)message.data.l[0] != fSource)
		return;
	// The point is packed with x in the high 16 bits and y in the low ones: 6553650 is 100 * 65536
	// + 50, so x is 100 and y is 50.
	const long packed = message.data.l[2];
	_ToWindow((int32_t)((packed >> 16) & 0xFFFF), (int32_t)(packed & 0xFFFF));
	// The data is fetched once, at the first position, so that elements see the files while
	// the drag moves over them.
	if (fAccepts && !fRequested) {
		// Set before the answer comes, so that later positions and the drop do not ask again. The
		// answer arrives as a SelectionNotify and goes to _DataArrived.
		fRequested = true;
		XConvertSelection(fDisplay, fSelection, fUriList, fProperty, fWindow,
			fSourceVersion >= 1 ? (Time)message.data.l[3] : CurrentTime);
	}
	// Files are copied from other programs, never moved: a move would have them delete theirs.
	_Send(fSource, fStatus, fAccepts ? 3 : 2, 0, 0, fAccepts ? (long)fActionCopy : None);
	// Until the data arrives the listener gets null; _DataArrived then repeats the last position
	// with the paths, so a pointer at rest learns of them too.
	fListener->XdndMoved(fLastX, fLastY, fHasData ? &fPaths : nullptr);
}

void PlatXdndTarget::_Leave()
{
	_Reset();
	fListener->XdndLeft();
}

void PlatXdndTarget::_Drop(const XClientMessageEvent& message)
{
	if (fSource == None || (Window)message.data.l[0] != fSource)
		return;
	// With the data here, or a drag that was not accepted, the drop is delivered at once.
	// Otherwise this flag makes _DataArrived deliver it when the conversion is answered.
	fDropPending = true;
	if (fHasData || !fAccepts)
		_Deliver();
	else if (!fRequested) {
		fRequested = true;
		XConvertSelection(fDisplay, fSelection, fUriList, fProperty, fWindow,
			fSourceVersion >= 1 ? (Time)message.data.l[2] : CurrentTime);
	}
}

void PlatXdndTarget::_DataArrived(const XSelectionEvent& event)
{
	// An answer that comes after the drag has left has no drag to belong to and is dropped.
	if (fSource == None)
		return;
	std::vector<std::string> paths;
	// A property of None means that the source refused the conversion. The paths then stay empty,
	// but the data still counts as arrived, so a waiting drop is finished instead of left open.
	if (event.property != None) {
		Atom type = None;
		int format = 0;
		unsigned long count = 0, after = 0;
		unsigned char* data = nullptr;
		// Data beyond the bound (or sent in increments) is not taken: the drop brings nothing.
		if (XGetWindowProperty(fDisplay, fWindow, event.property, 0, kMaxDataBytes / 4, True,
				AnyPropertyType, &type, &format, &count, &after, &data)
				== Success
			&& data != nullptr && format == 8 && after == 0)
			paths = PlatPathsFromUriList((const char*)data, count);
		if (data != nullptr)
			XFree(data);
	}
	fPaths = std::move(paths);
	fHasData = true;
	if (fDropPending)
		_Deliver();
	else
		fListener->XdndMoved(fLastX, fLastY, &fPaths);
}

void PlatXdndTarget::_Deliver()
{
	// The paths and source are taken out before _Reset clears them. The state is already reset
	// when the listener runs, and the source hears the result before the listener starts its work.
	const std::vector<std::string> paths = std::move(fPaths);
	const Window source = fSource;
	const bool accepted = !paths.empty();
	_Reset();
	_Send(source, fFinished, accepted ? 1 : 0, accepted ? (long)fActionCopy : None, 0, 0);
	fListener->XdndDropped(fLastX, fLastY, paths);
}

// Flushes at once, because the source waits for these answers and Xlib would otherwise hold them
// in its output buffer.
void PlatXdndTarget::_Send(Window to, Atom type, long l1, long l2, long l3, long l4)
{
	PlatX11SendClientMessage(fDisplay, to, type, fWindow, l1, l2, l3, l4);
	XFlush(fDisplay);
}
