// The palette's context: construction, the MIDI listeners' registration, and the teardown of
// the palette at the end of the program.
#include "ChordPaletteContext.h"

#include <algorithm>

#include "app/edits/EditorServices.h"
#include "playback/MidiDevices.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "ChordPreview.h"
#include "PaletteControls.h"

namespace {

// Ends the window (its queued messages go with it), then forgets every state the window's
// elements and the target left. Runs once per palette, from whichever end comes first.
void TearDownPalette()
{
	// Must come first: it waits for MIDI listeners already inside, so none of them reads the state
	// while it is cleared below. The gate opens again as the last step.
	ChordPalette::CloseMidiGate();
	DeleteRetiredElements(true);
	// The exchange takes the pointer out before the quit, so a second teardown finds null and does
	// not end the window twice.
	if (UIWindow* window = ChordPalette::window.exchange(nullptr))
		window->Quit();
	ForgetPreparedChordPaletteWindow();
	ChordPaletteState& state = ChordPalette::state;
	// This list owns its chords, so they are deleted before it is emptied; the two button lists
	// are just emptied.
	for (int32 i = 0; i < state.degreeChords.CountItems(); i++)
		delete (Chord*)state.degreeChords.ItemAt(i);
	state.degreeChords.MakeEmpty();
	state.degreeCells.MakeEmpty();
	state.bassButtons.MakeEmpty();
	state.listRoot = nullptr;
	state.degreesRoot = nullptr;
	state.titleLabel = nullptr;
	state.scaleController = nullptr;
	state.previewMenu = nullptr;
	state.currentChord = nullptr;
	state.targetMode = kPaletteNoTarget;
	state.targetWhat = 0;
	state.targetHandler = nullptr;
	state.targetCookie = nullptr;
	state.hasTargetChord = false;
	state.hasTargetScale = false;
	state.paletteOpen.store(false);
	state.midiHighMark.store(0);
	ChordPalette::targetSection = SectionTarget();
	ChordPalette::OpenMidiGate();
}

}  // namespace

ChordPaletteContext::ChordPaletteContext(Context* parent, const char* name) :
	Context(parent, name, false)
{
	for (auto& list : fSuggestions)
		list = std::make_unique<PaletteSuggestions>();
	// Semitones above the root: major third 4, fifth 7.
	const int16 triad[] = {0, 4, 7};
	fDefaultChord.Set("Major", 3, triad, kKeyboardChord, kChordNoBass);
	fData.complexity = 2;
	fData.maxColumns = 10;
	fData.maxRows = 5;
	PreviewCounter::Start();
	EditorServices* editor = Editor();
	if (MidiDevices* midi = editor != nullptr ? editor->MidiInput() : nullptr)
		midi->AddInputListener(OnMidiInput, midi);
}

ChordPaletteContext::~ChordPaletteContext()
{
	ChordPaletteContext* self = this;
	// Only the context that is currently published tears the palette down. The exchange needs a
	// local variable because a failed comparison overwrites it.
	if (ChordPalette::context.compare_exchange_strong(self, nullptr))
		TearDownPalette();
	PreviewCounter::Stop();
	DeletePaletteNodes(&fData.nodes);
}

const PaletteSuggestions& ChordPaletteContext::Suggestions(int32 contextChords) const
{
	// Contexts of 1, 2 and 3 chords map to entries 0 to 2; 0 is treated as 1 and 7 as 3.
	return *fSuggestions[std::clamp(contextChords, 1, 3) - 1];
}

void ChordPaletteContext::ForgetView(UIElement* content)
{
	if (fData.root == nullptr || content == nullptr)
		return;
	// Acts only if the content is the view or contains it. The nodes stay and lose just their
	// button pointers.
	if (content == fData.root || content->HasDescendant(fData.root)) {
		for (int32 i = 0; i < fData.nodes.CountItems(); i++)
			((PaletteNode*)fData.nodes.ItemAt(i))->button = nullptr;
		for (UIButton*& button : fData.scaleButtons)
			button = nullptr;
		fData.previewField = nullptr;
		fData.root = nullptr;
		fData.shown.store(0);
	}
}

void DestroyChordPalette()
{
	// Deleting the published context runs the teardown from its destructor, hence the early
	// return.
	if (ChordPaletteContext* context = ChordPalette::context.load()) {
		delete context;
		return;
	}
	TearDownPalette();
}
