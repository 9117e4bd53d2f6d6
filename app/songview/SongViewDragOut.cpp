// A track dragged out of the program as a Standard MIDI File: exported into the program's
// private folder as "Melvanta-<name>.mid" (the name made safe for a file name and cut to fit),
// then dragged out under a picture of a sheet with two beamed eighth notes; a failed export
// stops the drag and says why.
#include "SongView.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/edits/EditorServices.h"
#include "app/edits/TrackHeaderCommands.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "graphics/PBitmap.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"

namespace {

constexpr int32 kPictureSize = 32;
constexpr const char* kPrefix = "Melvanta-";
constexpr const char* kExtension = ".mid";
// The name of a dragged-out file stays within what the path buffer of the folder's length and
// 128 characters holds: the separator, the prefix, the name, the extension, the terminator.
constexpr size_t kMaxNameBytes = 128 - 1 - 9 - 4 - 1;
constexpr size_t kPathCapacity = 1024 + 128;

// The drag picture, drawn once: a white sheet with a folded corner and two beamed eighth notes.
const PBitmap& DragPicture()
{
	static uint32 sPixels[kPictureSize * kPictureSize];
	static PBitmap sPicture;
	static std::once_flag sOnce;
	std::call_once(sOnce, [] {
		auto set = [](int32 x, int32 y, uint32 colour) {
			if (x >= 0 && y >= 0 && x < kPictureSize && y < kPictureSize)
				sPixels[y * kPictureSize + x] = colour;
		};
		const uint32 paper = 0xFFFFFFFF;
		const uint32 edge = 0xFF707070;
		const uint32 ink = 0xFF202020;
		for (int32 y = 2; y < 30; y++) {
			for (int32 x = 5; x < 27; x++) {
				const bool folded = x > 20 && y < 2 + (x - 20);
				if (folded)
					continue;
				const bool border = x == 5 || x == 26 || y == 2 || y == 29 || x - 20 == y - 2;
				set(x, y, border ? edge : paper);
			}
		}
		// Two note heads, their stems and the beam.
		for (int32 dy = -2; dy <= 2; dy++) {
			for (int32 dx = -3; dx <= 3; dx++) {
				if (dx * dx * 4 + dy * dy * 9 <= 36) {
					set(11 + dx, 23 + dy, ink);
					set(20 + dx, 21 + dy, ink);
				}
			}
		}
		for (int32 y = 9; y <= 23; y++) {
			set(13, y, ink);
			set(14, y, ink);
		}
		for (int32 y = 7; y <= 21; y++) {
			set(22, y, ink);
			set(23, y, ink);
		}
		for (int32 x = 13; x <= 23; x++) {
			const int32 top = 9 - (x - 13) / 5;
			for (int32 t = 0; t < 3; t++)
				set(x, top + t, ink);
		}
		sPicture = PBitmap(PRect(0, 0, kPictureSize, kPictureSize), 4, sPixels);
	});
	return sPicture;
}

}  // namespace

bool SongView::DragOutPath(const char* folder, const char* displayName, char* path, size_t size)
{
	if (folder == nullptr || folder[0] == '\0' || displayName == nullptr || path == nullptr)
		return false;
	// Separators, control characters and the characters other systems refuse become '_'; a
	// multi-byte character is never cut in two.
	char name[kMaxNameBytes + 1];
	size_t length = 0;
	for (const unsigned char* c = (const unsigned char*)displayName; *c != '\0';) {
		size_t bytes = 1;
		if (*c >= 0xF0)
			bytes = 4;
		else if (*c >= 0xE0)
			bytes = 3;
		else if (*c >= 0xC0)
			bytes = 2;
		bool whole = true;
		for (size_t i = 1; i < bytes; i++)
			whole = whole && (c[i] & 0xC0) == 0x80;
		if (!whole)
			bytes = 1;
		if (length + bytes > kMaxNameBytes)
			break;
		if (bytes == 1) {
			const bool unsafe = *c < 0x20 || *c == 0x7F || *c >= 0x80 || strchr("/\\:*?\"<>|", *c);
			name[length++] = unsafe ? '_' : (char)*c;
		} else {
			memcpy(name + length, c, bytes);
			length += bytes;
		}
		c += bytes;
	}
	name[length] = '\0';
	if (length == 0 || strspn(name, ".") == length)
		StrCopy(name, "Track", sizeof(name));
	const int written = snprintf(path, size, "%s/%s%s%s", folder, kPrefix, name, kExtension);
	return written > 0 && (size_t)written < size;
}

void SongView::DragTrackOut(Track* track)
{
	UIWindow* window = Window();
	const int32 trackID = track->ID();
	char name[kTrackNameSize];
	if (!CopyTrackDisplayName(trackID, name, sizeof(name)))
		return;
	char path[kPathCapacity];
	if (!DragOutPath(SongViewHost()->DragOutFolder(), name, path, sizeof(path))) {
		if (EditorServices* editor = Editor())
			editor->ShowErrorPopup("The track cannot be dragged out: no folder to write it to.");
		return;
	}
	const TrackFileResult written = ExportTrackAsMidiFile(trackID, path, window);
	if (written == TrackFileResult::kNotWritten) {
		if (EditorServices* editor = Editor()) {
			char text[kPathCapacity + 64];
			snprintf(text, sizeof(text), "Could not write the MIDI file %s.", path);
			editor->ShowErrorPopup(text);
		}
	}
	// A track gone since the press writes nothing and says nothing.
	if (written != TrackFileResult::kWritten)
		return;
	if (window == nullptr)
		return;
	PMessage message(kDropFilesWhat);
	message.AddString("file", path);
	StartDrag(window, &message, &DragPicture(), PPoint(16, 16));
}
