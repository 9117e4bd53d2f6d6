// The menus of the header column: a press of another button than the left opens what belongs to
// the place (the menu that adds tracks below the lanes, the structure inspector on the master
// track, the track inspector beside a track's header); and the view-options menu of a track or
// of the group track.
#include "SongView.h"

#include <algorithm>
#include <cmath>

#include "app/controls/EditorCodes.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TrackHeaderCommands.h"
#include "app/panels/UIInspector.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"

namespace {


// Halves go down: 7.5 gives 7 and 7.6 gives 8.
float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

// The items of the view-options menu, in order; 0 is a separator.
struct ViewOption {
	// Null marks a separator; ShowViewOptionsMenu tests this and not the code.
	const char* label;
	// For the options that exclude each other, the low byte is a digit, the value to set, and the
	// bits above it name the group. IsChecked takes the code apart this way; the two toggles at
	// the end of the table are compared whole.
	uint32 what;
};

constexpr ViewOption kViewOptions[] = {
	{"Disable Note Coloring", kViewColouringOff},
	{"Color Notes According To Chord/Scale/Out-of-scale", kViewColouringByHarmony},
	{"Color Notes According To Note On Velocity", kViewColouringByVelocity},
	{nullptr, 0},
	{"Hide Phrase Names", kViewPhraseNamesHidden},
	{"Show Phrase Names", kViewPhraseNamesShown},
	{nullptr, 0},
	{"Hide Shading Under Phrases", kViewPhraseShadingNone},
	{"Show Shading Under Selected Phrases", kViewPhraseShadingSelected},
	{"Show Shading Under All Phrases", kViewPhraseShadingAll},
	{nullptr, 0},
	{"Hide Chord Notes", kViewChordNotesHidden},
	{"Show Chord Notes", kViewChordNotesShown},
	{"Show&Edit Chord Notes", kViewChordNotesEditable},
	{nullptr, 0},
	{"Hide Note Shading", kViewNoteShadingNone},
	{"Shade Black Piano Keys", kViewNoteShadingBlackKeys},
	{"Shade Scale Notes", kViewNoteShadingScale},
	{"Shade Out-Of-Scale Notes", kViewNoteShadingOutOfScale},
	{nullptr, 0},
	{"Show Note Parameters (Original, Not Transposed)", kViewToggleNoteParameters},
	{"Show Phrase Envelope", kViewTogglePhraseEnvelope},
};

// The options of one menu: a track's, or the composition's group-track options.
struct LaneOptions {
	int32 colouring;
	int32 names;
	int32 phraseShading;
	int32 chordNotes;  // 0 hidden, 1 shown, 2 shown and editable
	int32 noteShading;
	bool parameters;
	bool envelope;
};

// A null track means the group track, whose options are kept in the composition, so composition
// must not be null then.
LaneOptions ReadOptions(const Composition* composition, const Track* track)
{
	if (track != nullptr) {
		// Hidden wins over editable: a track whose chord notes are editable but not shown gives 0.
		const int32 chord = !track->ChordNotesShown() ? 0 : (track->ChordNotesEditable() ? 2 : 1);
		return LaneOptions{track->NoteColouring(), track->PhraseNames(), track->PhraseShading(),
			chord, track->NoteShading(), track->ShowNoteParameters(), track->ShowPhraseEnvelope()};
	}
	// The composition has no envelope option; false stands in, and the menu leaves that item out.
	return LaneOptions{composition->NoteColouring(), composition->PhraseNames(),
		composition->PhraseShading(), composition->ChordNotes(), composition->NoteShading(),
		composition->ShowNoteParameters() != 0, false};
}

bool IsChecked(const LaneOptions& options, uint32 what)
{
	// A low byte of '2' gives 2. For the toggles the result has no meaning and is not used.
	const int32 value = (int32)(what & 0xFF) - '0';
	switch (what >> 8) {
		case kViewColouringOptions:
			return options.colouring == value;
		case kViewPhraseNamesOptions:
			return options.names == value;
		case kViewPhraseShadingOptions:
			return options.phraseShading == value;
		case kViewChordNotesOptions:
			return options.chordNotes == value;
		case kViewNoteShadingOptions:
			return options.noteShading == value;
		default:
			break;
	}
	// Reached by codes that belong to no group, which here are the toggles.
	if (what == kViewToggleNoteParameters)
		return options.parameters;
	return what == kViewTogglePhraseEnvelope && options.envelope;
}

}  // namespace

// Returns true only when an option was chosen and applied; a dismissed menu, a failed lock or a
// refused command gives false. x and y are relative to the view, with y before scrolling.
bool SongView::ShowViewOptionsMenu(int32 x, int32 y, Track* track)
{
	PMenu menu;
	// Taken before the menu opens, so that nothing has to go through the track pointer after it
	// closes.
	const int32 trackID = track != nullptr ? track->ID() : kGroupTrackOptions;
	{
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		// A view without a window has no hierarchy to lock, so that failure counts only when there
		// is a window. The song must be readable in either case.
		if ((!hierarchy.IsLocked() && Window() != nullptr) || !read.IsLocked())
			return false;
		const LaneOptions options = ReadOptions(read.Song(), track);
		for (const ViewOption& option : kViewOptions) {
			if (option.label == nullptr) {
				menu.AddSeparator();
				continue;
			}
			if (option.what == kViewTogglePhraseEnvelope && track == nullptr)
				continue;
			PMenuItem* item = new PMenuItem(option.label, option.what);
			item->SetMarked(IsChecked(options, option.what));
			menu.AddItem(item);
		}
	}
	// Both locks ended with the block above, so they are not held while the menu waits for the
	// user.
	UIWindow* window = Window();
	const PRect frame = Frame();
	// The header column scrolls vertically but not sideways, so just y is corrected.
	PPoint where(frame.left + (float)x, frame.top - RoundOffset(ScrollOffset().y) + (float)y);
	if (window != nullptr)
		where = window->ConvertToScreen(where);
	PMenuItem* chosen = menu.Go(where, window);
	if (chosen == nullptr || chosen->Message() == nullptr)
		return false;
	// Made after the choice, so a dismissed menu creates no notice.
	ChangeNotice notice(_EditorContext(), true);
	// The track may have gone while the menu was open: it is found again by its ID.
	if (!ApplyLaneViewOption(trackID, chosen->Message()->what, Window()))
		return false;
	Update();
	return true;
}

// The y of point includes the vertical scroll and its x is the plain distance from the view's left
// edge, as MouseDown passes them. Positions for menus and inspectors therefore have sy taken off
// again.
void SongView::HeaderContextClick(SongViewLane* lane, PPoint point, int32 clicks)
{
	const PRect frame = Frame();
	const PPoint scroll = ScrollOffset();
	const float sy = RoundOffset(scroll.y);
	const float sx = std::floor(scroll.x);
	UIWindow* window = Window();
	EditorServices* editor = Editor();
	Context* root = editor != nullptr ? editor->RootContext() : nullptr;
	if (lane == nullptr) {
		PMenu menu;
		// The choice is told apart by its index below, 0 being the MIDI track, so the order of
		// these two items matters.
		menu.AddItem(new PMenuItem("Add Track", nullptr, 'A'));
		menu.AddItem(new PMenuItem("Add Audio Track", nullptr, 'U'));
		PPoint where(frame.left + point.x, frame.top + point.y - sy);
		if (window != nullptr)
			where = window->ConvertToScreen(where);
		PMenuItem* chosen = menu.Go(where, window);
		Context* inspector = root != nullptr ? root->FindChildByName("Track") : nullptr;
		if (chosen == nullptr || inspector == nullptr)
			return;
		(void)inspector->PostWhat(menu.IndexOf(chosen) == 0 ? kAddMidiTrack : kAddAudioTrack,
			false);
		return;
	}
	// True on the piano keys at the right end of the header. With lane->x at 200 and keys 40 wide,
	// that is x above 160; keys of 8 pixels or less do not count.
	const bool strip = lane->editor != nullptr && lane->editor->KeyboardDrawnWidth() > 8.0f
		&& point.x > (float)lane->x - lane->editor->KeyboardDrawnWidth();
	if (lane->kind == kLaneGroupTrack) {
		if (strip)
			DragLaneZoom(lane, point, 2, clicks);
		// The rows are looked up with the scroll taken off y; a negative result means no row was
		// hit.
		const int32 row = _GroupRowAt((int32)point.x, (int32)point.y - (int32)sy);
		if (row < 0)
			return;
		Track* track = nullptr;
		{
			SongRead read;
			if (read.IsLocked()) {
				// When the list has more tracks than rows, the last drawn row uses its own number
				// as track index. Other rows go through _GroupRowTrack.
				const int32 index = fGroupList.hasMore != 0 && row == fGroupList.rowsDrawn - 1
					? row
					: _GroupRowTrack(row);
				track = read.Song()->TrackAt(index);
			}
		}
		// Also taken when the song could not be read, as track is then still null.
		if (track == nullptr)
			return;
		PMessage open(kInspectorOpen);
		open.AddPoint("pos",
			PPoint(frame.left - sx + (float)lane->x, frame.top + (float)lane->y - sy));
		open.AddPointer("track", track);
		open.AddPointer("window", window);
		_PostToInspector(kInspectTrack, &open);
		return;
	}
	if (lane->kind == kLaneMasterTrack) {
		SongViewHost()->OpenStructureInspector(
			PPoint(frame.left - sx + (float)lane->x, frame.top + (float)lane->y - sy));
		return;
	}
	// Below this point the lane must belong to a track; the timeline's header, for example, ends
	// here.
	if (lane->track == nullptr)
		return;
	if (lane->kind == kLaneTrack && strip)
		DragLaneZoom(lane, point, 2, clicks);
	Track* track = lane->track;
	// If the track cannot be armed, the selection stays as it was and no inspector opens.
	if (!ArmOnlyTrack(track->ID(), Window()))
		return;
	// Stored before the event goes out, so a listener that asks for the selected track gets the
	// new one.
	_RememberSelectedTrack(track->ID());
	InvalidateRect(frame, UIInvalidate::kDeferred);
	// A header partly scrolled out at the top would place the inspector above the view. With
	// frame.top 100, lane y 300 and a scroll of 450 the sum is -50, and 100 is used.
	const float y = std::max(frame.top + (float)lane->y - sy, frame.top);
	_Publish(kTrackSelectionChanged, track, false);
	PMessage open(kInspectorOpen);
	open.AddPoint("pos", PPoint(frame.left + (float)fHeaderWidth, y));
	open.AddPointer("track", track);
	open.AddPointer("window", window);
	// Tells the inspector which lane was pressed: 1 for an envelope, 2 for a controller, 0 for the
	// track itself.
	open.AddInt32("open_controller",
		lane->kind == kLaneEnvelope ? 1 : (lane->kind == kLaneController ? 2 : 0));
	_PostToInspector(kInspectTrack, &open);
}
