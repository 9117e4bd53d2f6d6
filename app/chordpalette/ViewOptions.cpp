// The option messages of the List and Scale Degrees views, and the chords they take from MIDI
// input.
#include "app/controls/UIScaleController.h"
#include "composition/StructureUnit.h"
#include "music/ChordDB.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "ChordPaletteSettings.h"
#include "ChordPreview.h"
#include "PaletteControls.h"
#include "PaletteMessages.h"

namespace {

// Whether the List (or Scale Degrees) view is the window's content: a message queued for a view
// the user has since left finds it gone.
bool IsShown(bool list)
{
	// The window pointer is loaded once, so the one tested for null is the one asked for the root.
	// The setting alone isn't enough: the root must also be in that window.
	ChordPaletteState& state = ChordPalette::state;
	UIWindow* window = ChordPalette::window.load();
	const int32 view = PaletteSettings().viewMode.load();
	UIElement* root = list ? state.listRoot : state.degreesRoot;
	return window != nullptr && root != nullptr
		&& view == (list ? kPaletteViewList : kPaletteViewScaleDegrees) && window->HasElement(root);
}

// Does nothing when the view isn't shown. Option changes made before the call stay in the state
// all the same.
void Rebuild(bool list)
{
	if (!IsShown(list))
		return;
	if (list)
		(void)ChordPalette::BuildListView(false);
	else
		(void)ChordPalette::BuildScaleDegreesView(false);
}

void TakeChooserScale()
{
	ChordPaletteState& state = ChordPalette::state;
	if (state.scaleController == nullptr)
		return;
	// Must run before Rebuild, which lays out the chords from state.currentScale.
	state.currentScale = state.scaleController->Scale();
	ChordPalette::PublishCurrentScale();
}

// The chord of a 'Chrd' or 'ChrD': held keys recognised here, or a chord as it came.
bool FindMidiChord(const PMessage* message, Chord* out)
{
	// One entry for each MIDI key. Keys take precedence over a "chord" field, and without a chord
	// database they give no chord.
	uint8 keys[128];
	if (FindKeysField(message, "keys", keys)) {
		if (gChordDB == nullptr)
			return false;
		gChordDB->FindOrCreateChordFromKeys(keys, out, false, true, true);
		return true;
	}
	return FindChordField(message, "chord", out);
}

// Takes the chord over, previews it, redraws the view and delivers it. Playing the same notes
// again previews and redraws but delivers nothing.
void TakeMidiChord(const PMessage* message, bool list)
{
	ChordPaletteState& state = ChordPalette::state;
	Chord chord;
	if (!IsShown(list) || state.currentChord == nullptr || !FindMidiChord(message, &chord))
		return;
	// Worked out before the assignment, after which the two chords would match and nothing would
	// be delivered.
	const bool differs = !chord.HasSameNotes(*state.currentChord);
	if (differs)
		*state.currentChord = chord;
	if (state.previewMode.load() > 0) {
		// A copy, because the target section's inherited scale may replace it for this preview;
		// state.currentScale stays as chosen. The section's scale is copied while the access
		// object still exists.
		Scale scale = state.currentScale;
		if (ChordPalette::targetSection.IsSet()) {
			TargetSectionAccess access;
			Scale* inherited =
				access.Section() != nullptr ? access.Section()->InheritedScale() : nullptr;
			if (inherited != nullptr)
				scale = *inherited;
		}
		PlayChordPreview(ChordPalette::PreviewFlags(), state.currentChord, &scale);
	}
	Rebuild(list);
	if (differs)
		ChordPalette::DeliverChord(nullptr);
}

}  // namespace

// Handles the options of both views on the shared state. It returns true for every message,
// including codes it doesn't know.
bool ChordPalette::OnViewOptionMessage(void*, PMessage* message)
{
	const uint32 what = message->what;
	switch (what) {
		case kConstrainWhat:
			state.constrainToScale = message->GetInt32("state");
			Rebuild(true);
			break;
		case kListScaleWhat:
		case kDegreeScaleWhat:
			TakeChooserScale();
			Rebuild(what == kListScaleWhat);
			break;
		case kNamingWhat:
			state.naming = message->GetInt32("naming");
			Rebuild(false);
			break;
		case kMoreWhat:
			state.complexity++;
			Rebuild(false);
			break;
		case kLessWhat:
			if (state.complexity > 0)
				state.complexity--;
			Rebuild(false);
			break;
		case kPlayRootWhat: {
			// Flips the lowest bit and drops the others, so the result is 0 or 1: 0 becomes 1, and
			// 1 becomes 0.
			state.playRootPosition.store((state.playRootPosition.load() & 1) ^ 1);
			// The preview field is changed in place, so it is held for the update instead of the
			// view being rebuilt.
			HierarchyHold hold(state.previewMenu);
			ShowPlayRootPosition(state.previewMenu, state.playRootPosition.load() != 0);
			break;
		}
		case kMidiInWhat:
			if (message->GetInt32("state") != 0) {
				state.midiIn.store(1);
				state.midiHighMark.store(0);
			} else
				state.midiIn.store(0);
			break;
		case kListChordWhat:
		case kDegreesChordWhat:
			TakeMidiChord(message, what == kListChordWhat);
			break;
		case kStopPreviewWhat:
			StopChordPreview(state.previewMode.load());
			break;
		default:
			// The codes of a group follow one another, so the distance from the first is the mode:
			// kColorNoneWhat + 2 sets colour mode 2. The colour groups differ in which view they
			// rebuild.
			if (what >= kColorNoneWhat && what <= kColorNoneWhat + 2) {
				state.colorMode = (int32)(what - kColorNoneWhat);
				Rebuild(true);
			} else if (what >= kDegreeColorNoneWhat && what <= kDegreeColorNoneWhat + 2) {
				state.colorMode = (int32)(what - kDegreeColorNoneWhat);
				Rebuild(false);
			} else if (what >= kPreviewNoneWhat && what <= kPreviewNoneWhat + 3) {
				state.previewMode.store((int32)(what - kPreviewNoneWhat));
				HierarchyHold hold(state.previewMenu);
				ShowPreviewMode(state.previewMenu, state.previewMode.load());
			}
			break;
	}
	return true;
}
