// Drops on the editor window: the browsers' drags go to the context of the element under the
// drop, else to the song view, else (chords, scales, instruments) to the chooser under it; a
// progression laid over the timeline's range; and drops from other programs that are refused
// with the reason before the file commands see them: data that is not a file, a path with
// control characters, a file of a kind the program does not take, something not a file.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/controls/DragCodes.h"
#include "app/controls/EditorCodes.h"
#include "app/controls/UIChordController.h"
#include "app/controls/UIInstrumentController.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/SongEdit.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "composition/Composition.h"
#include "composition/ProgressionPlacement.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "platform/PlatFile.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr int32 kBeat = 256;
constexpr size_t kDescriptionSize = 256;
// What a drop from another program may bring.
constexpr const char* kDroppableExtensions[] = {".mvCOMP", ".mid", ".midi", ".smf", ".sf2"};

bool IsBrowserDrag(uint32 what)
{
	switch (what) {
		case kDragChord:
		case kDragScale:
		case kDragInstrument:
		case kDragProgression:
		case kDragPhrase:
		case kDragVariation:
			return true;
		default:
			return false;
	}
}

bool HasControlCharacter(const char* path)
{
	for (const unsigned char* c = (const unsigned char*)path; *c != '\0'; c++) {
		if (*c < 0x20 || *c == 0x7F)
			return true;
	}
	return false;
}

bool EndsWith(const char* text, const char* end)
{
	const size_t length = strlen(text);
	const size_t endLength = strlen(end);
	return length >= endLength && strcasecmp(text + length - endLength, end) == 0;
}

}  // namespace

bool EditorWindow::_HandleDropMessage(PMessage* message)
{
	const uint32 what = message->what;
	if (IsBrowserDrag(what)) {
		_RouteDrop(message);
		return true;
	}
	if (what == kProgressionOnRegion) {
		_AssignProgressionToRegion(message);
		return true;
	}
	if (what == kDropUnknownWhat) {
		ShowErrorPopup("Melvanta cannot use what was dropped: only files can be dropped here.");
		return true;
	}
	if (what == kDropFilesWhat)
		return _RefuseDroppedFiles(message);
	return false;
}

void EditorWindow::_RouteDrop(PMessage* message)
{
	PPoint point;
	if (fWindow == nullptr || message->FindPoint("drop_point", &point) != P_OK)
		return;
	UIElement* element = fWindow->FindElementAt(point, false, false);
	if (element != nullptr) {
		Context* target = dynamic_cast<Context*>(element->Target());
		if (target != nullptr && target != fRootContext.get() && target->MessageReceived(message))
			return;
	}
	// The song view's only when the point is on it, not on a panel floating over it.
	UIElement* onView = element;
	while (onView != nullptr && onView != fSongView)
		onView = onView->Parent();
	if (fSongView != nullptr && onView == fSongView && !fSongView->IsHidden()
		&& fSongView->Window() == fWindow) {
		(void)fSongView->HandleDrop(message);
		return;
	}
	if (element == nullptr)
		return;
	switch (message->what) {
		case kDragChord: {
			UIChordController* controller = nullptr;
			void* chord = nullptr;
			if (!FindOwningChordController(element, &controller)
				|| message->FindPointer("chord", &chord) != P_OK || chord == nullptr)
				return;
			UIElement* control = controller->ChildAt(0);
			// The pointer came with a drag: only a chord of the database is taken.
			if (control == nullptr || !control->IsEnabled() || gChordDB == nullptr
				|| gChordDB->FindRecordByPayload(chord) == nullptr)
				return;
			controller->SetChord(static_cast<const Chord*>(chord));
			return;
		}
		case kDragScale:
			(void)DropScaleOnController(element, message);
			return;
		case kDragInstrument:
			(void)DropInstrumentOnController(element, message);
			return;
		default:
			return;
	}
}

void EditorWindow::_AssignProgressionToRegion(PMessage* message)
{
	bool active = false;
	int32 start = 0, end = 0;
	SongViewHost()->GetTimelineRange(&active, &start, &end);
	if (!active || start >= end) {
		ShowErrorPopup("Select a valid region on the timeline");
		return;
	}
	// The progression dropped comes with the request; a request without one takes the
	// browser's, which this window does not know yet.
	void* pointer = nullptr;
	const ChordProgression* progression = nullptr;
	if (message->FindPointer("chordprogression", &pointer) == P_OK && pointer != nullptr
		&& gChordProgressionDB != nullptr
		&& gChordProgressionDB->FindRecordByPayload(pointer) != nullptr)
		progression = static_cast<const ChordProgression*>(pointer);
	if (progression == nullptr) {
		ShowErrorPopup("Select a chord progression in the browser.");
		return;
	}
	{
		SongEdit edit(SongEdit::kStructure, fWindow);
		if (!edit.IsOpen())
			return;
		Composition* composition = edit.Song();
		StructureUnit line;
		line.fDepth = 2;
		line.fOwner = composition;
		line.fStart = start;
		line.fLength = end - start;
		StructureUnit* at = composition->UnitAt(start, -1);
		const int32 meter = at != nullptr ? at->InheritedBeatsPerBar() : 4;
		line.fBeatsPerBar = meter == 3 || meter == 6 ? 3 : 4;
		PlaceProgressionOnStructure(progression, &line, (end - start) / kBeat, 1,
			2 * line.fBeatsPerBar);
		composition->AnchorPhrasesToLines();
		int32 position = start;
		while (line.CountChildren() > 0) {
			StructureUnit* fragment = line.ChildAt(0);
			(void)line.RemoveChild(fragment);
			fragment->fSelected = 0;
			fragment->fRecordMark = 0;
			fragment->fDepth = 3;
			fragment->fName[0] = '\0';
			fragment->fBeatsPerBar = -1;
			fragment->fTempo = -1.0f;
			fragment->fOwner = composition;
			const int32 length = fragment->fLength;
			while (fragment->CountChildren() > 0) {
				StructureUnit* child = fragment->ChildAt(0);
				(void)fragment->RemoveChild(child);
				delete child;
			}
			(void)composition->InsertFragmentAt(position, fragment);
			position += length;
		}
		composition->RepositionAnchoredPhrases();
		composition->InvalidateStructure();
		composition->UpdateStructure();
		edit.UnlockStructure();
		edit.RecordFormat("Progression '%s' assigned to region", progression->GetName());
		// The player renders what the region now holds, once the edit let go of the locks.
		edit.TellPlayer();
		// The view lets go of the fragments the region replaced before anything draws them.
		if (fSongView != nullptr)
			fSongView->Rebuild();
	}
	if (fSongView != nullptr)
		fSongView->Invalidate(false);
}

bool EditorWindow::_RefuseDroppedFiles(PMessage* message)
{
	// What another program drops is read as hostile: every path is looked at before one is
	// used, and a drop that holds a path Melvanta cannot take is refused as a whole.
	const char* path = nullptr;
	bool any = false;
	for (int32 i = 0; message->FindString("file", &path, i) == P_OK && path != nullptr; i++) {
		any = true;
		char text[kDescriptionSize];
		if (HasControlCharacter(path)) {
			ShowErrorPopup("The dropped file name holds control characters: it was not opened.");
			return true;
		}
		const char* name = strrchr(path, '/') != nullptr ? strrchr(path, '/') + 1 : path;
		bool known = false;
		for (const char* extension : kDroppableExtensions)
			known = known || EndsWith(path, extension);
		if (!known) {
			snprintf(text, sizeof(text),
				"'%.160s' is not a file Melvanta can use (a composition, a MIDI file or a "
				"SoundFont).",
				name);
			ShowErrorPopup(text);
			return true;
		}
		if (PlatEntryKindOf(path) != kPlatFileEntry) {
			snprintf(text, sizeof(text), "'%.180s' is not a file that can be opened.", name);
			ShowErrorPopup(text);
			return true;
		}
	}
	if (!any) {
		ShowErrorPopup("Nothing that can be opened was dropped.");
		return true;
	}
	// Files the program takes: the file commands go on with them.
	return false;
}
