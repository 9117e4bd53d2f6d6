// The manual rhythm editor: its build, its snap selector and its preview.
#include "RhythmEditorPanel.h"

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"
#include "framework/PPreferenceFile.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"

#include "PanelControls.h"

namespace {

// Builds the controls for editing one placed phrase's rhythm by hand and handles what they send.
// BuildManualRhythmEditor works on a reduced copy of the placement, while the rhythm target it
// sets is the generator of the original phrase. The selector and the button hold only plain
// pointers to the editor, so both handlers ask the panel control registry whether it is still
// alive before they touch it. A preview turns the copy's rendered phrase into a small composition,
// whose player the editor keeps until the next preview, a stop or its own destruction.
constexpr int32 kDefaultSnapIndex = 2;
constexpr int32 kLargestSnapIndex = 3;
constexpr float kEditorWidth = 260;
constexpr int32 kEditorRows = 12;
constexpr int32 kRhythmPreviewInstrument = 2;
constexpr ColorCode kContrastText = 0xDEAA00;
const char* const kSnapSetting = "rgrid";

PPreferenceFile* Settings()
{
	return Editor() != nullptr ? Editor()->Settings() : nullptr;
}

// The setting as the snap index it must be: a settings file may hold anything.
int32 SnapIndex()
{
	PPreferenceFile* settings = Settings();
	const int32 index = settings != nullptr ? settings->GetInt32(kSnapSetting, kDefaultSnapIndex)
											: kDefaultSnapIndex;
	// An index out of range falls back to the default instead of the nearest valid one: 4 or -1
	// both give 2. The result is used as a shift count, so it must stay within 0 to 3.
	return index >= 0 && index <= kLargestSnapIndex ? index : kDefaultSnapIndex;
}

// The placement as the editor shows it: at 0, an ordinary phrase of its rhythm, every event
// resolved against the editor's own chord.
PlacedPhrase* RhythmCopy(const PlacedPhrase& placement, Chord* chord, Scale* scale)
{
	auto* copy = new PlacedPhrase(placement);
	copy->SetPosition(0);
	copy->DetachGenerator();
	// The order matters from here on. The phrase is reduced first so that the rendered and edit
	// versions start from the bare rhythm; the notes are then resolved and copied back to the
	// rendered phrase, which is the one PlayPreview plays.
	copy->GetPhrase()->ReduceToRhythm();
	copy->GetRendered()->CopyFrom(*copy->GetPhrase());
	copy->CopyRenderedToEdit();
	copy->ResolveNotes(0, copy->GetLength(), chord, scale, false, false, true);
	copy->CopyEditToRendered();
	return copy;
}

}  // namespace

UIRhythmEditor::UIRhythmEditor(PlacedPhrase* placement) :
	PhraseEditorElement(kPEOptionsRhythmEditor, kPEModeRhythm),
	fSerial(RegisterPanelControl(this, kPanelRhythmEditor)),
	fPlacement(placement)
{
	SetName("rhythm_editing");
	if (placement != nullptr)
		AddPhrase(placement);
}

UIRhythmEditor::~UIRhythmEditor()
{
	// Unregistering comes first, so a late message no longer finds this editor. The phrases are
	// cleared here because fPlacement is freed right after this body, before the base class is
	// destroyed, and the base was given that same pointer.
	UnregisterPanelControl(this);
	StopPreview();
	ClearPhrasesAndTracks();
}

bool UIRhythmEditor::PlayPreview(float tempo)
{
	// The old preview stops even when this call then returns false for want of an engine or a
	// phrase.
	StopPreview();
	AudioRenderer* engine = AudioRenderer::Engine();
	PlacedPhrase* placement = PhraseAt(0);
	if (engine == nullptr || placement == nullptr)
		return false;
	Phrase* rendered = placement->GetRendered();
	rendered->SetLength(placement->GetLength());
	rendered->SetFlags(0);
	Instrument* instrument =
		Editor() != nullptr ? Editor()->PreviewInstrument(kRhythmPreviewInstrument) : nullptr;
	Composition* preview =
		Composition::CreatePhrasePreview(rendered, tempo, nullptr, nullptr, instrument, 1, false);
	if (Editor() != nullptr)
		Editor()->SendMidiProgramChanges(preview);
	// The editor owns the player: the engine must not finish and free it behind its back, so it
	// stays a source until the editor stops it.
	fPlayer = std::make_unique<RTSongRenderer>(preview, true, false, true);
	engine->AddSource(fPlayer.get(), this);
	fPlayer->Start(0, 0, -1, false);
	return true;
}

void UIRhythmEditor::StopPreview()
{
	if (fPlayer == nullptr)
		return;
	if (AudioRenderer* engine = AudioRenderer::Engine()) {
		// Off the list first: the render thread then no longer plays it, and its notes end now.
		engine->RemoveSource(fPlayer.get());
		// The composition is reached through the player, so this must happen before fPlayer is
		// reset.
		engine->StopCompositionNotes(fPlayer->GetComposition());
	}
	fPlayer.reset();
}

void BuildManualRhythmEditor(UIElement* parent, PlacedPhrase* placement, PMessageCallback callback,
	void* cookie)
{
	if (parent == nullptr || placement == nullptr)
		return;
	const int32 snapIndex = SnapIndex();

	auto* selector = new UIMenuSelector("", "", nullptr,
		kSelectorArrowZone | kSelectorLeftOpensMenu, SelectRhythmEditorSnap);
	selector->SetSizing(84, 300, 10, 50, UI_SIZE_FIXED, 0);
	selector->AddItem("Beat", 0);
	selector->AddItem("1/2", 1);
	selector->AddItem("1/4", 2);
	selector->AddItem("1/8", 3);
	selector->SetHelpText("Snap setting in the rhythm editor in beats.");
	selector->SetIntValue(snapIndex);

	const int16 rhythmNote = UIRhythmEditor::kRhythmKey;
	// A chord of one note leaves the resolver a single key, which is why one row is enough for the
	// editor.
	Chord chord;
	chord.Set("rhythm", 1, &rhythmNote, 0, kChordNoBass, true);
	Scale scale("tmp", 0, nullptr);
	auto* editor = new UIRhythmEditor(RhythmCopy(*placement, &chord, &scale));
	PlacedPhrase* copy = editor->PhraseAt(0);
	copy->GetPhrase()->ReduceToRhythm();
	editor->SetHeight(PhraseEditorElement::kSingleRowHeight);
	editor->SetTimeRange(0, SnapTickUp(copy->GetLength(), kTicksPerBeat));
	editor->SetWidth(kEditorWidth);
	editor->SetMinVisibleNotes(kEditorRows);
	// Snap and grid share one step, here and in SelectRhythmEditorSnap: index 2 gives 256 >> 2 =
	// 64 ticks, a quarter of a beat.
	editor->SetSnapTicks(kTicksPerBeat >> snapIndex);
	editor->SetGridTicks(kTicksPerBeat >> snapIndex);
	// The generator comes from the original placement, as the copy's own was detached in
	// RhythmCopy.
	editor->SetRhythmTarget(placement->GetPhrase()->GetRhythmGenerator(), kRhythmChangedWhat,
		callback, cookie);
	editor->SetScale(scale);
	editor->SetChord(chord);
	editor->UpdateNoteRange();
	selector->SetUserData(editor);

	PMessage preview(kPreviewRhythmWhat);
	preview.AddPointer("reditor", editor);
	// A later editor can be allocated at the address of a freed one; the serial tells the two
	// apart when the button's message arrives.
	preview.AddInt32("reditorserial", editor->Serial());
	auto* button = new UIButton(PRect(0, 0, -1, -1), "previewr", "Preview Rhythm", &preview);
	button->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);

	auto* caption = new UIString("Snap&Grid: ", nullptr, kContrastText);
	caption->SetSizing(1, 300, 1, 50, UI_SIZE_FIXED, 0.4f);
	auto* snapLine = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_PROPORTIONAL, 0);
	snapLine->AddChildren(caption, selector);

	parent->AddChild(snapLine, -1, true);
	parent->AddChild(editor, -1, true);
	parent->AddChild(button, -1, true);
}

void SelectRhythmEditorSnap(UIMenuSelector* selector, int32)
{
	if (selector == nullptr)
		return;
	const int32 index = selector->IntValue();
	if (index < 0 || index > kLargestSnapIndex)
		return;
	// The choice is stored before the editor is looked up, so it is kept for the next build even
	// if this editor is gone.
	if (PPreferenceFile* settings = Settings())
		settings->SetInt32(kSnapSetting, index, true);
	// The editor is the selector's sibling; a rebuild may have taken it already.
	void* editor = selector->UserData();
	if (!IsPanelControl(editor, kPanelRhythmEditor))
		return;
	auto* rhythm = static_cast<UIRhythmEditor*>(editor);
	rhythm->SetSnapTicks(kTicksPerBeat >> index);
	rhythm->SetGridTicks(kTicksPerBeat >> index);
	rhythm->Invalidate(false);
}

bool PlayRhythmPreview(const PMessage* message)
{
	void* editor = nullptr;
	int32 serial = 0;
	if (message == nullptr || message->FindPointer("reditor", &editor) != P_OK
		|| message->FindInt32("reditorserial", &serial) != P_OK
		|| !IsPanelControl(editor, kPanelRhythmEditor, serial))
		return false;
	float tempo = 120;
	{
		// The read lasts only for this block, so the song lock is released before the preview is
		// built and started. Without a song or a root unit the tempo stays at 120.
		SongRead read;
		Composition* composition = read.Song();
		if (composition != nullptr && composition->RootUnit() != nullptr)
			tempo = composition->RootUnit()->InheritedTempo();
	}
	return static_cast<UIRhythmEditor*>(editor)->PlayPreview(tempo);
}
