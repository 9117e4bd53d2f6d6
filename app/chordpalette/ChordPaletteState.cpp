// The palette's state, its target and the deliveries to the target.
#include "ChordPalette.h"

#include <mutex>

#include "app/edits/EditorServices.h"
#include "app/edits/StructureCommands.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "framework/PSystem.h"
#include "ui/core/UIWindow.h"

#include "ChordPreview.h"
#include "PaletteMessages.h"

namespace {

// The scale a section inherits, copied under the song lock at the last rebuild.
Scale sSectionScale;

// The current scale as the editor's thread may read it.
std::mutex sPublishedScaleLock;
Scale sPublishedScale;

// MIDI listeners inside the palette, and whether they may come in.
std::atomic<int32> sListenersInside{0};
std::atomic<bool> sListenersAdmitted{true};

UIWindow* EditorWindow()
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->Window() : nullptr;
}

// Puts the target's own callback and cookie on the message and posts it to the editor's window,
// not the palette's. Without an editor or a window the message is dropped.
void PostToTarget(PMessage* message)
{
	ChordPaletteState& state = ChordPalette::state;
	message->SetCallback(state.targetHandler, state.targetCookie);
	if (UIWindow* target = EditorWindow())
		(void)target->PostMessage(message);
}

void DeliverToSection(const Chord& chord)
{
	const SectionTarget& target = ChordPalette::targetSection;
	if (target.IsSet())
		(void)SetSectionChord(target.composition, target.unit, target.path, chord);
}

}  // namespace

namespace ChordPalette {

ChordPaletteState state;
SectionTarget targetSection;
std::atomic<UIWindow*> window{nullptr};
std::atomic<ChordPaletteContext*> context{nullptr};
Chord defaultChord;
Scale defaultScale;
Chord editedChord;
Scale previousScale;
Scale nextScale;
SuggestionRecord suggestionBuffer[kSuggestionBufferSize];

// The preview mode with one flag joined in: the fold flag is set while root position is off (0)
// and left out once it is on.
int32 PreviewFlags()
{
	return state.previewMode.load()
		| (state.playRootPosition.load() == 0 ? ChordPreviewFoldHigh : 0);
}

Scale CurrentScale()
{
	std::lock_guard<std::mutex> hold(sPublishedScaleLock);
	return sPublishedScale;
}

// Copies the palette's working scale to where CurrentScale may read it. A change of
// state.currentScale stays unseen there until this is called again.
void PublishCurrentScale()
{
	std::lock_guard<std::mutex> hold(sPublishedScaleLock);
	sPublishedScale = state.currentScale;
}

// A null chord stands for the palette's current one. A section target has the chord set in the
// song; the two editor targets get a message, and their chord is remembered first so that the next
// rebuild takes it up again in TakeTargetChordAndScale.
void DeliverChord(const Chord* chord)
{
	if (chord == nullptr)
		chord = state.currentChord;
	if (chord == nullptr)
		return;
	switch (state.targetMode) {
		case kPaletteTargetSection:
			DeliverToSection(*chord);
			break;
		case kPaletteTargetPhraseEditor:
		case kPaletteTargetProgression: {
			state.targetChord = *chord;
			state.hasTargetChord = true;
			PMessage message(state.targetWhat);
			AddChordField(&message, "chord", *chord);
			PostToTarget(&message);
			break;
		}
		default:
			break;
	}
}

// The release goes out under the same message code as a chord, but with "mouseup" and no "chord"
// field, which is how a handler can tell them apart.
void DeliverMouseUp()
{
	if (state.targetMode != kPaletteTargetPhraseEditor
		&& state.targetMode != kPaletteTargetProgression)
		return;
	PMessage message(state.targetWhat);
	message.AddInt32("mouseup", 1);
	PostToTarget(&message);
}

// The results point at the palette's own copies, not into the song, so they outlive the song
// access; the next call may overwrite them in place. For a section without an inherited scale the
// scale comes back null, which RebuildView takes as "keep the current one".
void TakeTargetChordAndScale(Chord** chord, Scale** scale)
{
	*chord = &defaultChord;
	*scale = &defaultScale;
	switch (state.targetMode) {
		case kPaletteTargetSection: {
			*chord = &editedChord;
			*scale = nullptr;
			TargetSectionAccess access;
			StructureUnit* section = access.Section();
			if (section == nullptr)
				return;
			Chord* inherited = section->InheritedChord();
			editedChord = inherited != nullptr ? *inherited : section->fChord;
			if (Scale* inheritedScale = section->InheritedScale()) {
				sSectionScale = *inheritedScale;
				*scale = &sSectionScale;
			}
			return;
		}
		case kPaletteTargetPhraseEditor:
		case kPaletteTargetProgression:
			// Scale order for the editors: the one the target gave, then, for a progression, the
			// one saved when the palette last left that mode, then the default.
			editedChord = state.hasTargetChord ? state.targetChord : defaultChord;
			*chord = &editedChord;
			if (state.hasTargetScale)
				*scale = &state.targetScale;
			else if (state.targetMode == kPaletteTargetProgression && state.savedScale.IsValid())
				*scale = &state.savedScale;
			return;
		default:
			return;
	}
}

bool OnChordButtonUp(UIElement*, const UIMouseEvent&, void* cookie)
{
	ChordPaletteState* owner = (ChordPaletteState*)cookie;
	DeliverMouseUp();
	PreviewCounter::Release(owner->previewMode.load(), SystemTimeMicroseconds());
	return true;
}

bool EnterMidiListener()
{
	// Count first, then look at the flag; CloseMidiGate does the reverse, clearing the flag before
	// it reads the count. A listener arriving during a close therefore either sees the gate shut
	// or is counted and waited for. Testing the flag first would let one slip in after the count
	// was read as 0.
	sListenersInside.fetch_add(1);
	if (sListenersAdmitted.load())
		return true;
	sListenersInside.fetch_sub(1);
	return false;
}

void LeaveMidiListener()
{
	// Pairs with an EnterMidiListener that returned true; a refused entry has already taken its
	// count back.
	sListenersInside.fetch_sub(1);
}

// The teardown's side of the gate.
void CloseMidiGate()
{
	// Waits until the last admitted listener has left, so it must not be called from inside one:
	// its own count would hold it here for good.
	sListenersAdmitted.store(false);
	while (sListenersInside.load() > 0)
		SnoozeMicroseconds(1000);
}

void OpenMidiGate()
{
	sListenersAdmitted.store(true);
}

}  // namespace ChordPalette

TargetSectionAccess::TargetSectionAccess() : fComposition(nullptr), fSection(nullptr)
{
	const SectionTarget& target = ChordPalette::targetSection;
	if (!target.IsSet())
		return;
	// Both pointers stay null unless the song open now is the one the target was taken from, so
	// callers have to test Section() before using either.
	Composition* composition = fRead.Song();
	if (composition == nullptr || composition != target.composition)
		return;
	// Only an address found in the tree is followed.
	StructureUnit* unit = FindUnitAtPath(composition, target.unit, target.path);
	if (unit == nullptr)
		return;
	fComposition = composition;
	fSection = unit;
}

TargetSectionAccess::~TargetSectionAccess()
{
}
