// The piano-roll element's construction, its lists of phrases and tracks, the chord and scale
// overlays, the chord and scale copies, its settings and the window its messages go to.
#include "PhraseEditorElement.h"

#include "app/edits/EditorServices.h"
#include "framework/PApplication.h"
#include "graphics/PText2.h"
#include "phrases/PlacedPhrase.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorImages.h"
#include "PhraseEditorPanel.h"
#include "PhraseLaneHost.h"

namespace {

constexpr uint32 kElementFlags = UI_FLAG_MOUSE_MOVED | UI_FLAG_MOUSE_DOWN | UI_FLAG_DRAWS;

// The % operator keeps the sign of a negative pitch, so the sum and the second % bring the result
// into 0 to kPitchClasses - 1, fit to index an overlay's marks. With 12 classes, -1 gives -1, then
// 11, and 11 stays 11; 62 gives 2, then 14, then 2.
int32 PitchClass(int32 pitch)
{
	return ((pitch % kPitchClasses) + kPitchClasses) % kPitchClasses;
}

// The constructor and SetEditMode derive kPEEditCopy from this test, and ShowsEditCopies asks it
// directly. The copy shown therefore follows the mode, even after SetOptions has replaced the
// option bits.
bool EditsTheEditCopy(int32 mode)
{
	return mode == kPEModePhraseEditor || mode == kPEModeSongNotes;
}

void DeleteOverlays(PList* list)
{
	// The list holds untyped pointers, so the cast is what lets delete destroy a PhraseOverlay.
	// Only overlay lists may be passed here.
	for (int32 i = 0; i < list->CountItems(); i++)
		delete static_cast<PhraseOverlay*>(list->ItemAt(i));
	// Emptying the list drops the pointers just deleted, so it can be filled again or cleared a
	// second time.
	list->MakeEmpty();
}

}  // namespace

PhraseEditorElement::PhraseEditorElement(uint32 options, int32 editMode) :
	UIElement(PRect(0, 0, 1, 1), "phraseeditorelement", kElementFlags, 1, 4096, 1, 4096, 0, 0),
	fPressHandled(0),
	fResizeRequested(0),
	fChordEdited(0),
	fOptions(options),
	fDrawPass(0),
	fEditMode(editMode),
	fShowParameters(0),
	fShowEnvelope(0),
	fColorNotes(0),
	fAutoExtendPhrase(0),
	fShowPhraseNames(0),
	fShowAllKeyboardNotes(0),
	fNoteRangeMargin(0),
	// Every host sets the time range and the beat width before its first layout.
	fStartTick(0),
	fEndTick(1024),
	fTopNote(60),
	fBottomNote(48),
	fContentTopNote(60),
	fContentBottomNote(48),
	fYOffset(0),
	fMinRows(12),
	fMaxRowHeight(16),
	fRowHeight(1.0f),
	fScrolledBottomNote(-1),
	fRequestedRowHeight(-1.0f),
	fMaxBeatWidth(1024),
	fBeatWidth(32),
	fWidth(0),
	fHeight(0),
	fKeyboardWidth(0),
	fPhraseColor(170, 170, 210),
	fGeneratedNoteColor(190, 190, 190),
	fTargetWindow(nullptr),
	fHostElement(nullptr),
	fInset((options & kPEBorder) != 0 ? 1.0f : 0.0f),
	fFittedFrame(0, 0, 0, 0),
	fModalDragActive(0),
	fRubberBand{-1.0f, 0, 0, 0},
	fNoteSelectionWhat(0),
	fSnapTicks(0),
	fGridTicks(0),
	fRhythmModificator(nullptr),
	fRhythmChangedWhat(0),
	fRhythmChangedCallback(nullptr),
	fRhythmChangedCookie(nullptr),
	fFocusPhrase(nullptr),
	fSavedFocusPhrase(nullptr),
	fArmedTrack(nullptr),
	fHoverCursorSet(0),
	fShadeScaleNotes(0),
	fShadeChordNotes(0),
	fOverlapLaneMode(0),
	fOverlapLanesDirty{1, 1},
	fContentWidth(0),
	fContentHeight(0),
	fKeyboardDrawnWidth(0)
{
	SetSizing(64, 4096, 32, 4096, UI_SIZE_FIXED, 0);
	MakePhraseEditorImages();
	// The mode overrides whatever the caller passed for this bit. The phrase editor window's
	// options 0x7C382 lack it, and with mode 2 they become 0x47C382.
	if (EditsTheEditCopy(editMode))
		fOptions |= kPEEditCopy;
	else
		fOptions &= ~kPEEditCopy;
}

PhraseEditorElement::~PhraseEditorElement()
{
	// The bit is read now, not at construction, so the options in force at the end decide who
	// deletes the placements. Placements dropped earlier by ClearPhrasesAndTracks are not reached
	// here, and tracks are not deleted in either case.
	if ((fOptions & kPEOwnsPhrases) != 0) {
		for (int32 i = 0; i < fPhrases.CountItems(); i++)
			delete static_cast<PlacedPhrase*>(fPhrases.ItemAt(i));
	}
	fPhrases.MakeEmpty();
	DeleteOverlays(&fChordOverlays);
	DeleteOverlays(&fScaleOverlays);
}

// Each case writes only the settings it names; the others keep their constructor values or what an
// earlier call left, so configuring for a second host does not undo the first. An unknown host
// gets just the minimum of 12 rows.
void PhraseEditorElement::ConfigureForHost(int32 host)
{
	SetMinVisibleNotes(12);
	switch (host) {
		case kPEHostPhraseEditorWindow:
			SetTimeRange(0, 1024);
			SetNoteRange(73, 60);
			SetNoteRangeMargin(4);
			SetKeyboardWidth(32.0f);
			SetNoteSelectionWhat(kPENoteSelectedWhat);
			SetSnapTicks(0);
			SetGridTicks(0);
			break;
		case kPEHostSongLane:
			SetNoteRangeMargin(4);
			SetNoteSelectionWhat(kLaneNoteSelected);
			SetAutoExtendPhrase(1);
			SetSnapTicks(-1);
			SetGridTicks(-1);
			break;
		case kPEHostRhythmEditor:
			SetWidth(260.0f);
			SetHeight(kSingleRowHeight);
			break;
		case kPEHostInspectorRhythm:
			SetWidth(260.0f);
			SetHeight(kSingleRowHeight);
			SetSnapTicks(64);
			SetGridTicks(64);
			break;
		case kPEHostInspectorNotes:
			SetWidth(280.0f);
			SetHeight(128.0f);
			break;
		case kPEHostDragPreview:
			SetNoteRangeMargin(1);
			SetColoringMode(1);
			break;
		default:
			break;
	}
}

// #pragma mark - Options and edit mode

void PhraseEditorElement::SetFitHeight(bool fit)
{
	if (fit)
		fOptions |= kPEFitHeight;
	else
		fOptions &= ~kPEFitHeight;
}

void PhraseEditorElement::SetEditMode(int32 mode)
{
	// Setting the mode already in force keeps the focus phrase; only a real change drops it.
	if (mode == fEditMode)
		return;
	fEditMode = mode;
	if (EditsTheEditCopy(mode))
		fOptions |= kPEEditCopy;
	else
		fOptions &= ~kPEEditCopy;
	fFocusPhrase = nullptr;
}

// #pragma mark - Shown phrases

void PhraseEditorElement::AddPhrase(PlacedPhrase* placement)
{
	fPhrases.AddItem(placement);
	MarkForRebuild();
}

PlacedPhrase* PhraseEditorElement::PhraseAt(int32 index) const
{
	return static_cast<PlacedPhrase*>(fPhrases.ItemAt(index));
}

void PhraseEditorElement::AddTrack(Track* track)
{
	fTracks.AddItem(track);
	MarkForRebuild();
}

bool PhraseEditorElement::HasTrack(const Track* track) const
{
	return fTracks.HasItem(track);
}

Track* PhraseEditorElement::TrackAt(int32 index) const
{
	return static_cast<Track*>(fTracks.ItemAt(index));
}

void PhraseEditorElement::ClearPhrasesAndTracks()
{
	fPhrases.MakeEmpty();
	fTracks.MakeEmpty();
	MarkForRebuild();
}

// There is one flag for each overlap-mark slot. A change to the lists outdates the lanes whichever
// slot the options select, so both are set.
void PhraseEditorElement::MarkForRebuild()
{
	fOverlapLanesDirty[0] = 1;
	fOverlapLanesDirty[1] = 1;
}

// A null placement gives null, here and in the two variants below, so callers can pass a lookup's
// result on but must check what comes back.
Phrase* PhraseEditorElement::ShownCopy(PlacedPhrase* placement) const
{
	if (placement == nullptr)
		return nullptr;
	return ShowsEditCopies() ? placement->GetEditCopy() : placement->GetRendered();
}

const Phrase* PhraseEditorElement::ShownCopyToRead(const PlacedPhrase* placement) const
{
	if (placement == nullptr)
		return nullptr;
	return ShowsEditCopies() ? placement->GetEditCopy() : placement->GetRendered();
}

Phrase* PhraseEditorElement::ShownCopyToMark(PlacedPhrase* placement) const
{
	if (placement == nullptr)
		return nullptr;
	// Only the edit copy has a separate getter for marking; the rendered copy is fetched the same
	// way as in ShownCopy.
	return ShowsEditCopies() ? placement->GetEditCopyToMark() : placement->GetRendered();
}

bool PhraseEditorElement::ShowsEditCopies() const
{
	return EditsTheEditCopy(fEditMode);
}

// #pragma mark - Overlays, chord and scale

void PhraseEditorElement::ClearOverlays()
{
	DeleteOverlays(&fChordOverlays);
	DeleteOverlays(&fScaleOverlays);
}

void PhraseEditorElement::AddChordOverlay(int32 start, int32 length, const Chord* chord,
	int32 octave)
{
	PhraseOverlay* overlay = new PhraseOverlay;
	overlay->fStart = start;
	overlay->fLength = length;
	// A null chord skips this block, so the record keeps the values PhraseOverlay starts with. It
	// is still added to the list and takes part in the lookup by tick.
	if (chord != nullptr) {
		// The octave is set on a copy, before the pitches are computed, so the caller's chord
		// keeps its own.
		Chord voiced(*chord);
		voiced.SetOctave(octave);
		const int16* pitches = voiced.ComputePitches();
		const int32 count = voiced.CountComputedPitches();
		// A record keeps the lowest 16 pitches; the marks cover every pitch class the chord has.
		overlay->fCount = count < kOverlayMaxPitches ? count : kOverlayMaxPitches;
		overlay->fBass = (int16)voiced.GetBassPitch();
		// The first pitch serves as the lowest. Without pitches -1 stands in, and the loop below
		// does not run.
		overlay->fLowest = count > 0 ? pitches[0] : (int16)-1;
		for (int32 i = 0; i < count; i++) {
			if (i < kOverlayMaxPitches)
				overlay->fPitches[i] = pitches[i];
			const int32 pitchClass = PitchClass(pitches[i]);
			overlay->fMarks[pitchClass] = 1;
			// Mark 2 is for tones more than an octave above the lowest. With 48, 52, 60 and 62, 60
			// lies exactly 12 above and leaves its class at 1, while 62 lies 14 above and sets its
			// class to 2. When a class occurs more than once, its last pitch decides.
			if (pitches[i] - overlay->fLowest > 12)
				overlay->fMarks[pitchClass] = 2;
		}
	}
	fChordOverlays.AddItem(overlay);
}

void PhraseEditorElement::AddScaleOverlay(int32 start, int32 length, const Scale* scale)
{
	PhraseOverlay* overlay = new PhraseOverlay;
	overlay->fStart = start;
	overlay->fLength = length;
	if (scale != nullptr) {
		const int32 root = scale->GetRoot();
		overlay->fCount = scale->CountIntervals();
		overlay->fBass = (int16)root;
		// The kept pitches are wrapped into one octave, while fBass holds the root as the scale
		// gives it. With 12 classes, root 9 and interval 4 make 13, stored as 1.
		for (int32 i = 0; i < overlay->fCount && i < kOverlayMaxPitches; i++)
			overlay->fPitches[i] = (int16)PitchClass(root + scale->IntervalAt(i));
		// The marks come from asking the scale about each class, not from the pitches kept above,
		// so the limit on those does not affect them.
		for (int32 pitchClass = 0; pitchClass < kPitchClasses; pitchClass++)
			overlay->fMarks[pitchClass] = scale->Contains(pitchClass) ? 1 : 0;
	}
	fScaleOverlays.AddItem(overlay);
}

bool PhraseEditorElement::IsChordToneAt(int32 tick, int32 note) const
{
	for (int32 i = 0; i < fChordOverlays.CountItems(); i++) {
		const PhraseOverlay* overlay = ChordOverlayAt(i);
		// The search ends at the first covering record even if it marks nothing, so the order of
		// adding matters where records overlap. Both mark values count as a chord tone, in any
		// octave.
		if (overlay->Covers(tick))
			return overlay->fMarks[PitchClass(note)] > 0;
	}
	return false;
}

const PhraseOverlay* PhraseEditorElement::ChordOverlayAt(int32 index) const
{
	return static_cast<const PhraseOverlay*>(fChordOverlays.ItemAt(index));
}

const PhraseOverlay* PhraseEditorElement::ScaleOverlayAt(int32 index) const
{
	return static_cast<const PhraseOverlay*>(fScaleOverlays.ItemAt(index));
}

void PhraseEditorElement::SetChord(const Chord& chord)
{
	fChord = chord;
	// The degree is resolved once, on the stored copy. A later SetScale only replaces fScale and
	// leaves this chord as it was resolved, so the chord has to be set again after a change of
	// scale.
	if (fChord.IsScaleDegree())
		fChord.MakeAbsolute(&fScale);
	fChord.SetDefaultOctave();
}

// #pragma mark - Settings

void PhraseEditorElement::SetTimeRange(int32 start, int32 end)
{
	fStartTick = start;
	fEndTick = end;
}

// The top note comes first, as in ConfigureForHost's 73 and 60; nothing here swaps the two. The
// shown and the content range start out equal.
void PhraseEditorElement::SetNoteRange(int16 top, int16 bottom)
{
	fTopNote = fContentTopNote = top;
	fBottomNote = fContentBottomNote = bottom;
}

// The modificator and the cookie are kept as plain pointers and not deleted with the element, so
// they must outlive their use here.
void PhraseEditorElement::SetRhythmTarget(Modificator* rhythm, uint32 what,
	PMessageCallback callback, void* cookie)
{
	fRhythmModificator = rhythm;
	fRhythmChangedWhat = what;
	fRhythmChangedCallback = callback;
	fRhythmChangedCookie = cookie;
}

UIWindow* PhraseEditorElement::TargetWindow() const
{
	if (fTargetWindow != nullptr)
		return fTargetWindow;
	// A host element settles the answer even when it is in no window: its null is returned and the
	// element's own window is not tried.
	if (fHostElement != nullptr)
		return fHostElement->Window();
	return Window();
}

void PhraseEditorElement::SetRubberBand(float x0, float y0, float x1, float y1)
{
	fRubberBand[0] = x0;
	fRubberBand[1] = y0;
	fRubberBand[2] = x1;
	fRubberBand[3] = y1;
}

bool PhraseEditorElement::UseScaleForNewNotes() const
{
	EditorServices* editor = Editor();
	// Without editor services the value counts as 1, so scale offsets are on; a setting of 0 or
	// below turns them off.
	return (editor != nullptr ? editor->IntSetting("PEnoteoff", 1) : 1) > 0;
}

void PhraseEditorElement::ClearLaneResults()
{
	fPressHandled = 0;
	fResizeRequested = 0;
	fChordEdited = 0;
}

void PhraseEditorElement::SetNotifyMessage(PMessage* message)
{
	// The message held before is deleted here, and passing null ends the notifications.
	fNotifyMessage.reset(message);
}

void PhraseEditorElement::PostNotifyMessage()
{
	if (fNotifyMessage == nullptr)
		return;
	// The window is looked up at each post, so a changed target takes effect with the next edit.
	// The element keeps its message for further posts. A failed post is ignored, and the
	// application is tried only when there is no window.
	UIWindow* window = TargetWindow();
	if (window != nullptr)
		(void)window->PostMessage(fNotifyMessage.get());
	else if (gApplication != nullptr)
		(void)gApplication->PostMessage(fNotifyMessage.get());
}
