// The editor window's phrase editor commands: the page's harmony, options and previews, the MIDI
// recordings its controls ask for, writing the edited phrase, and the phrase editor's own undo.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "app/browser/DatabaseView.h"
#include "app/browser/UIDBLayer.h"
#include "app/chordpalette/ChordPalette.h"
#include "app/chordpalette/PaletteMessages.h"
#include "app/controls/MidiRecording.h"
#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/phraseeditor/PreviewInstrumentMenu.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "generators/PhraseDB.h"
#include "music/ChordDB.h"
#include "music/VariableTable.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UIWindow.h"

#include "PreviewPlayers.h"

namespace {

// The free names a copy saved to the browser tries, and its groups.
constexpr uint32 kMostBrowserCopies = 100;
constexpr const char* kSavedGroup = "Saved";
constexpr const char* kSavedPresetsGroup = "Saved/Generator Presets";
// A chord chosen in the palette with "Repeat Phrase" plays until the button is let go.
constexpr int32 kHeldRepeats = 100;

}  // namespace

// #pragma mark - the page

UIElement* EditorWindow::_BuildPhraseEditorPage()
{
	// The panel starts from a copy of the stored preferences. Until this has run, fPhraseEditor is
	// null, which is why the methods below test it before use.
	PhraseEditorSettings settings;
	settings.snapTicks = fPrefs.pesnap;
	settings.gridTicks = fPrefs.pegrid;
	settings.beatWidthOption = fPrefs.pebeatwidthoption;
	settings.noteHeightOption = fPrefs.penoteheightoption;
	settings.showNoteParameters = fPrefs.pe_show_parameters;
	settings.autoExtendPhrase = fPrefs.pe_auto_extend_phrase;
	settings.colorNotes = fPrefs.pe_color_notes;
	settings.showAllKeyboardNotes = fPrefs.pe_show_all_keyboard_notes;
	settings.shadeChordNotes = fPrefs.pe_shade_chord_notes;
	settings.shadeScaleNotes = fPrefs.pe_shade_scale_notes;
	settings.noteMappingMode = fPrefs.pe_algo;
	settings.previewRepeatCount = fPrefs.pe_play_n_times_option;
	settings.previewOnChordSelection = fPrefs.pe_previewchd;
	settings.repeatPreview = fPrefs.pe_repeatphr;
	fPhraseEditor.reset(new PhraseEditorPanel(settings));
	return fPhraseEditor->BuildWindow();
}

void EditorWindow::FillPreviewInstrumentMenu()
{
	if (fPhraseEditor != nullptr)
		fPhraseEditor->FillPreviewInstrumentMenu();
	RefreshInstrumentMenus();
}

// #pragma mark - the phrase editor's undo

void EditorWindow::PushPhraseUndoState()
{
	if (fPhraseEditor != nullptr)
		fPhraseEditor->PushUndoState();
}

void EditorWindow::PushPhraseUndoAfterCommit()
{
	if (fPhraseEditor != nullptr)
		fPhraseEditor->PushUndoAfterCommit();
}

// False means that nothing was undone, which includes the case where the page has not been built.
bool EditorWindow::PhraseUndo()
{
	return fPhraseEditor != nullptr && fPhraseEditor->Undo();
}

bool EditorWindow::PhraseRedo()
{
	return fPhraseEditor != nullptr && fPhraseEditor->Redo();
}

void EditorWindow::ClearPhraseUndo()
{
	if (fPhraseEditor != nullptr)
		fPhraseEditor->ClearUndo();
}

// #pragma mark - previews

Instrument* EditorWindow::PhraseEditorInstrument(uint8* channel)
{
	// A target of zero or more is a track index, and a negative one picks a preview instrument. A
	// track that is gone or has no instrument falls back to the chord preview instrument. A
	// track's instrument is returned as a bare pointer after this method's own SongRead has ended,
	// so a caller that uses it needs a SongRead of its own, as _StartPhrasePreview has.
	const int32 target =
		fPhraseEditor != nullptr ? fPhraseEditor->PreviewInstrumentIndex() : kPreviewChoiceChord;
	Instrument* instrument = nullptr;
	uint8 trackChannel = 1;
	if (target >= 0) {
		SongRead read;
		Track* track = read.IsLocked() && target < read.Song()->CountTracks()
			? read.Song()->TrackAt(target)
			: nullptr;
		if (track != nullptr) {
			instrument = track->GetInstrumentRecord();
			trackChannel = track->MidiChannel();
		}
	}
	if (instrument == nullptr) {
		instrument = &fPreviewInstruments[target == kPreviewChoiceScale ? kPreviewInstrumentScale
																		: kPreviewInstrumentChord];
		trackChannel = instrument->Channel();
	}
	if (channel != nullptr)
		*channel = trackChannel;
	return instrument;
}

float EditorWindow::_RootTempo()
{
	// 120 stands in when the song can't be read, has no root unit, or gives a tempo of zero or
	// less, so callers get a tempo above zero.
	float tempo = 120.0f;
	{
		SongRead read;
		if (read.IsLocked() && read.Song()->RootUnit() != nullptr)
			tempo = read.Song()->RootUnit()->InheritedTempo();
	}
	return tempo > 0 ? tempo : 120.0f;
}

bool EditorWindow::_StartPhrasePreview(const void* key, int32 repeats, UIButton* toggle)
{
	// The key names the preview for a later IsPlaying or Stop. False means that no preview was
	// started, and the caller then has to put its own button back.
	PhraseEditorPanel* panel = fPhraseEditor.get();
	if (panel == nullptr || panel->EditedPhrase() == nullptr || fPreviewPlayers == nullptr)
		return false;
	Chord chord;
	const bool haveChord = panel->ResolutionChord(&chord, true);
	Composition* preview = nullptr;
	{
		// The edited phrase under "ViewHier" (the piano roll draws it), a track's instrument
		// under "songlock".
		UIHierarchyLocker locker(fWindow);
		SongRead read;
		if (!read.IsLocked())
			return false;
		// _RootTempo and PhraseEditorInstrument each take a SongRead again while this one is held,
		// so the read lock has to allow nesting. The outer one must stay until CreatePhrasePreview
		// returns, since the instrument may belong to a track.
		const float tempo = _RootTempo();
		const Instrument* instrument = PhraseEditorInstrument(nullptr);
		preview = Composition::CreatePhrasePreview(panel->EditedPhrase()->GetPhrase(), tempo,
			haveChord ? &chord : nullptr, &panel->EditingScale(), instrument, repeats,
			panel->UsesGuitarChords());
	}
	if (preview == nullptr)
		return false;
	SendMidiProgramChanges(preview);
	return fPreviewPlayers->Start(key, preview, toggle);
}

void EditorWindow::_ControllerPreview(PMessage* message, bool chord)
{
	// Works as a switch: a press while this controller's preview plays stops it, otherwise a new
	// one is built. The panel is used without a test, because _HandlePhraseEditorMessage has
	// already returned when there is none.
	PhraseEditorPanel* panel = fPhraseEditor.get();
	UIButton* key = chord ? panel->ChordController()->PreviewButton()
						  : panel->ScaleController()->PreviewButton();
	if (fPreviewPlayers == nullptr)
		return;
	if (fPreviewPlayers->IsPlaying(key)) {
		fPreviewPlayers->Stop(key);
		return;
	}
	(void)message;
	Instrument* instrument =
		&fPreviewInstruments[chord ? kPreviewInstrumentChord : kPreviewInstrumentScale];
	// An empty name marks a preview instrument that was not found, so the user is told where to
	// set it and nothing is started.
	if (instrument->fName[0] == '\0') {
		ShowErrorPopup(chord
				? "Chord Preview Instrument not found!\nCheck the Settings/Preview tab."
				: "Scale Preview Instrument not found!\nCheck the Settings/Preview tab.");
		return;
	}
	Composition* preview = nullptr;
	if (chord) {
		if (panel->ChordController()->Chord() == nullptr)
			return;
		preview =
			Composition::CreateChordPreview(*panel->ChordController()->ResolvedChord(), instrument);
	} else
		preview = Composition::CreateScaleRunPreview(panel->EditingScale(), instrument);
	if (preview == nullptr)
		return;
	SendMidiProgramChanges(preview);
	// The button is handed over as a toggle only if it has the toggle style; a plain push button
	// still serves as the key.
	UIButton* toggle = key != nullptr && (key->Style() & kButtonToggle) != 0 ? key : nullptr;
	(void)fPreviewPlayers->Start(key, preview, toggle);
}

// #pragma mark - the handler

bool EditorWindow::_HandlePhraseEditorMessage(PMessage* message)
{
	PhraseEditorPanel* panel = fPhraseEditor.get();
	// These first two codes need no panel, so they are answered before the test for one. Returning
	// true ends the chain in MessageReceived, even where a command had no effect; false lets the
	// next family look at the code.
	if (message->what == kPreviewEnded) {
		if (fPreviewPlayers != nullptr)
			fPreviewPlayers->OnEnded(message->GetInt32("slot"));
		return true;
	}
	if (message->what == kPEPlayChordsWhat) {
		std::lock_guard<std::mutex> hold(fPrefsLock);
		fPrefs.pe_play_chords = message->GetInt32("state");
		return true;
	}
	if (panel == nullptr)
		return false;
	switch (message->what) {
		case kPEScaleChangedWhat:
			// The chord controller gets the new scale before the phrase is refreshed, so that the
			// refresh does not run with the controller still on the old one.
			panel->ChordController()->SetConstrainScale(&panel->EditingScale());
			panel->RefreshEditedPhrase();
			return true;
		case kPEChordChangedWhat:
			_PhraseEditorChordEdit(message);
			return true;
		case kPEChordPreviewWhat:
		case kPEScalePreviewWhat:
			_ControllerPreview(message, message->what == kPEChordPreviewWhat);
			return true;
		case kPEOpenPaletteWhat:
			RetargetChordPaletteToPhraseEditor(true);
			return true;
		case kPEPaletteChordWhat:
			_PaletteChord(message);
			return true;
		case kPEPreviewForChordWhat:
			panel->SetPreviewOnChordSelection(message->GetInt32("state") != 0);
			return true;
		case kPERepeatPreviewWhat:
			panel->SetRepeatPreview(message->GetInt32("state") != 0);
			return true;
		case kPEPreviewWhat: {
			UIButton* button = panel->PreviewButton();
			// A second press stops the running preview. If a start fails, the button is set back
			// to 0, or it would stay down with nothing playing.
			if (fPreviewPlayers != nullptr && fPreviewPlayers->IsPlaying(button))
				fPreviewPlayers->Stop(button);
			else if (!_StartPhrasePreview(button, panel->Settings().previewRepeatCount, button)) {
				UIHierarchyLocker locker(fWindow);
				button->SetValue(0);
			}
			return true;
		}
		case kPEGuitarChordsWhat:
			panel->SetUseGuitarChords(message->GetInt32("state") != 0);
			panel->RefreshEditedPhrase();
			return true;
		case kPENoteSelectedWhat: {
			int32 index = -1;
			(void)message->FindInt32("note_ix", &index);
			panel->UpdateNoteMappingSelectors(index);
			return true;
		}
		case kPEExtendedWhat: {
			{
				// The hierarchy lock covers only the normalizing and is released before the
				// refresh.
				UIHierarchyLocker locker(fWindow);
				(void)panel->Element()->NormalizePhrases();
			}
			panel->RefreshEditedPhrase();
			return true;
		}
		case kPELengthChangedWhat: {
			UIHierarchyLocker locker(fWindow);
			// The shift divides by 256 and drops the rest: a length of 1024 shows as 4, and 1000
			// as 3.
			panel->LengthSelector()->SetIntValue(message->GetInt32("length") >> 8);
			return true;
		}
		case kPEResetWhat:
			panel->NewPhrase();
			return true;
		case kLoadPhraseCopyWhat:
			// PostPhraseCopy keeps a single waiting copy. If two are posted before the first
			// message arrives, that message loads the newer one and the second finds null and does
			// nothing.
			if (fPendingPhraseCopy != nullptr) {
				const std::unique_ptr<Phrase> copy = std::move(fPendingPhraseCopy);
				panel->EditNotesCopy(*copy, fPendingCopyLength);
				panel->ShowPage();
			}
			return true;
		case kSavePhraseToBrowserWhat:
			_SavePhrasesToBrowser();
			return true;
		case kPERecordWhat: {
			// The request carries the panel's bare address and its callback, which do not keep the
			// panel alive; it has to exist for as long as the recorder may call back.
			PMessage request(kMidiRecordRequestWhat);
			request.AddPointer("recorder_instance", panel);
			request.AddPointer("recorder_callback",
				reinterpret_cast<const void*>(&PhraseEditorPanel::RecordPhrase));
			request.AddInt32("auto_start", 1);
			request.AddInt32("stop_seconds", 3);
			request.AddInt32("timeout_seconds", 10);
			(void)fWindow->PostMessage(&request);
			return true;
		}
		case kPEApplyWhat:
			_ApplyEditedPhrase();
			return true;
		case kPEAddToBrowserWhat:
			_AddEditedPhraseToBrowser();
			return true;
		default:
			return false;
	}
}

void EditorWindow::_PhraseEditorChordEdit(PMessage* message)
{
	PhraseEditorPanel* panel = fPhraseEditor.get();
	// The message holds one kind of change, and the first field found decides, in the order name,
	// note, octave, inversion, bass, constrain. The edits write straight into the controller's own
	// chord. While there is no chord, only a name can create one.
	UIChordController* controller = panel->ChordController();
	UIChordController* sender = nullptr;
	if (message->FindPointer("chordcontroller", &sender) == P_OK && sender != controller)
		return;
	const char* name = nullptr;
	int32 value = 0;
	bool constrain = false;
	Chord* chord = controller->Chord();
	if (message->FindString("name", &name) == P_OK && name != nullptr) {
		Chord named;
		// A name the chord database does not know leaves the present chord as it was.
		if (gChordDB == nullptr || gChordDB->GetChordByName(name, &named) != P_OK)
			return;
		if (chord != nullptr) {
			// A new quality on the same root, bass and octave switch.
			named.SetRoot(chord->GetRoot());
			named.SetScaleDegree(chord->IsScaleDegree());
			named.SetBass(chord->GetBass());
			named.SetOctaveEnabled(chord->HasOctave());
		}
		// An inversion is not carried over to the new quality.
		named.ClearInversion();
		if (chord == nullptr) {
			controller->SetChord(&named);
			// The pointer was null before SetChord, so it is fetched again for the menu below.
			chord = controller->Chord();
		} else
			*chord = named;
	} else if (chord == nullptr)
		return;
	else if (message->FindInt32("note", &value) == P_OK) {
		// One number carries both kinds of root: zero and up is a note, below zero a scale degree
		// stored as -value - 1. So 3 is note 3, -1 is degree 0 and -3 is degree 2.
		chord->SetRoot(value >= 0 ? value : -value - 1);
		chord->SetScaleDegree(value < 0);
	} else if (message->FindInt32("octave", &value) == P_OK)
		chord->SetOctave(value + 1);
	else if (message->FindInt32("inversion", &value) == P_OK) {
		// Zero clears the inversion, a positive value is its number, and a negative one means that
		// the pattern comes as text in "inversionstr". Without that text the inversion stays
		// unchanged.
		if (value == 0)
			chord->ClearInversion();
		else if (value > 0)
			chord->SetInversion(value);
		else if (const char* text = message->GetString("inversionstr")) {
			uint8 pattern[64] = {};
			(void)Chord::ParseInversionPattern(text, pattern);
			chord->SetInversionPattern(pattern);
		}
	} else if (message->FindInt32("bass", &value) == P_OK)
		chord->SetBass(value >= 0 ? value : -value - 1);
	else if (message->FindBool("constrain", &constrain) == P_OK) {
		controller->ToggleAbsoluteChords(constrain);
		panel->RefreshEditedPhrase();
		return;
	} else
		return;
	// The chord was changed through its pointer, so the menu and the phrase are brought up to date
	// here. The constrain branch returns earlier and refreshes only the phrase.
	controller->BuildChordMenu(chord);
	panel->RefreshEditedPhrase();
}

void EditorWindow::_PaletteChord(PMessage* message)
{
	PhraseEditorPanel* panel = fPhraseEditor.get();
	// A press takes over the chord and may start a preview; a release only stops the one that is
	// playing. The chord is set first because _StartPhrasePreview asks the panel for it.
	const bool press = !IsDeliveredRelease(message);
	Chord chord;
	if (press && FindDeliveredChord(message, &chord)) {
		panel->ChordController()->SetChord(&chord);
		panel->ChordController()->BuildChordMenu(panel->ChordController()->Chord());
		panel->RefreshEditedPhrase();
	}
	UIButton* key = panel->ChordPaletteButton();
	// The old preview is stopped on a press too, so a new chord replaces the last one under the
	// same key.
	if (fPreviewPlayers != nullptr)
		fPreviewPlayers->Stop(key);
	if (press && panel->Settings().previewOnChordSelection != 0)
		(void)_StartPhrasePreview(key, panel->Settings().repeatPreview != 0 ? kHeldRepeats : 1,
			nullptr);
}

void EditorWindow::RetargetChordPaletteToPhraseEditor(bool show)
{
	PhraseEditorPanel* panel = fPhraseEditor.get();
	if (panel == nullptr)
		return;
	// The palette copies the chord and the scale before the call returns.
	Scale scale;
	Chord chord;
	bool hasChord = false;
	{
		// The scale and chord are copied under the lock, which is released before the palette is
		// opened. The palette is then given the local copies, not the controller's live chord.
		UIHierarchyLocker locker(fWindow);
		scale = panel->EditingScale();
		if (panel->ChordController()->Chord() != nullptr) {
			chord = *panel->ChordController()->Chord();
			hasChord = true;
		}
	}
	// "Open Chord Palette..." shows the palette near the page; the tab only retargets it.
	OpenChordPalette(show ? kPaletteShow | kPaletteTargetPhraseEditor : kPaletteTargetPhraseEditor,
		show ? PPoint(400, 100) : PPoint(-1, -1), nullptr, &scale, hasChord ? &chord : nullptr,
		kPEPaletteChordWhat, nullptr, nullptr);
}

void EditorWindow::PostPhraseCopy(const Phrase& rendered, int32 length)
{
	// Replaces a copy that is still waiting. Phrase and length have to be in place before the
	// message is posted, as the handler reads both.
	fPendingPhraseCopy = std::make_unique<Phrase>();
	fPendingPhraseCopy->CopyFrom(rendered);
	fPendingCopyLength = length;
	if (fWindow != nullptr)
		(void)fWindow->PostWhat(kLoadPhraseCopyWhat);
}

void EditorWindow::PostPhraseToBrowser(const Phrase& phrase)
{
	auto copy = std::make_unique<Phrase>();
	copy->Assign(phrase, true);
	// Unlike the single waiting copy above, these phrases queue up, so several saved in a row are
	// all kept. The first message takes the whole queue and later ones find it empty.
	fPendingBrowserPhrases.push_back(std::move(copy));
	if (fWindow != nullptr)
		(void)fWindow->PostWhat(kSavePhraseToBrowserWhat);
}

// #pragma mark - writing the phrase

void EditorWindow::_ApplyEditedPhrase()
{
	PhraseEditorPanel* panel = fPhraseEditor.get();
	FillTemplateVariables(&gVariableTable);
	// A phrase that came from the database is written back there, and the song, its history and
	// the tabs stay untouched.
	if (panel->DatabaseTarget()) {
		(void)panel->ApplyToDatabase(&gVariableTable);
		return;
	}
	Track* track = nullptr;
	PhraseTargetStatus status = kPhraseTargetTrackGone;
	// The song editor's views draw the track again; its context is the publisher once it exists.
	Context* publisher = Context::FindByName("songeditor");
	// Declared outside the block below, so the notice outlives the SongEdit and is destroyed only
	// when the method returns.
	ChangeNotice notice(publisher != nullptr ? publisher : fRootContext.get(), true);
	{
		// "ViewHier" before "songlock", as every handler that changes the window takes them.
		SongEdit edit(0, fWindow);
		if (!edit.IsOpen())
			return;
		PlacedPhrase* placement = nullptr;
		status = panel->FindCompositionTarget(edit.Song(), &track, &placement);
		if (status == kPhraseTargetFound) {
			// The phrase is written before the history entry is made, so the entry carries the
			// name the phrase has after the change. If no target is found, nothing is recorded.
			panel->ApplyToPlacement(placement, track, &gVariableTable);
			// A version of its own, so that undo gives the phrase back as it was.
			edit.RecordFormat("Phrase '%s' changed", placement->GetPhrase()->Name());
			edit.TellPlayer();
			edit.Tell(kTrackContentsChanged, track);
		}
	}
	// The error popups wait until the SongEdit block has ended, so the song is not held while they
	// are shown.
	if (status == kPhraseTargetTrackGone) {
		ShowErrorPopup("Cannot apply edited phrase: track or original phrase was deleted!");
		return;
	}
	if (status == kPhraseTargetPlacementGone) {
		ShowErrorPopup("Cannot apply edited phrase: original phrase was deleted!");
		return;
	}
	if (fTabGroup != nullptr)
		fTabGroup->SelectTab(kPageComposition);
	// The browser's rows no longer name what the song now holds.
	if (fRootContext != nullptr) {
		if (UIDBLayer* browser =
				dynamic_cast<UIDBLayer*>(fRootContext->FindChildByName("PhraseDB")))
			DeselectAllInView(browser->View());
	}
}

void EditorWindow::_AddEditedPhraseToBrowser()
{
	FillTemplateVariables(&gVariableTable);
	fPhraseEditor->AddToPhraseBrowser(&gVariableTable);
}

void EditorWindow::FreeBrowserPhraseName(const Phrase& phrase, bool preset, char* name, size_t size)
{
	if (name == nullptr || size == 0)
		return;
	// A phrase without a name is saved as "Phrase ...".
	const char* base = phrase.Name()[0] != '\0' ? phrase.Name() : "Phrase";
	// The plain name is the fallback: it stays if there is no database or all hundred numbered
	// names are taken, so the result is not certain to be unique.
	StrCopy(name, base, size);
	// A long name gives up its end to the number: " Preset 100" is eleven characters.
	const int kept = kPhraseNameSize - 1 - 11;
	// Tries numbers from 1 up and takes the first free name: "Bass" becomes "Bass Mod 1", or "Bass
	// Mod 2" if that exists, and a preset becomes "Bass Preset 1". The precision cuts only the
	// base name, so the number is kept whole in the candidate.
	for (uint32 n = 1; gPhraseDB != nullptr && n <= kMostBrowserCopies; n++) {
		char candidate[kPhraseNameSize];
		snprintf(candidate, sizeof(candidate), "%.*s %s%u", kept, base, preset ? "Preset " : "Mod ",
			n % 1000);
		if (gPhraseDB->FindRecordByName(candidate) == nullptr) {
			StrCopy(name, candidate, size);
			return;
		}
	}
}

void EditorWindow::_SavePhrasesToBrowser()
{
	std::vector<std::unique_ptr<Phrase>> pending;
	// The queue is emptied before any work starts. Without a database the phrases taken here are
	// dropped when the method returns.
	pending.swap(fPendingBrowserPhrases);
	if (gPhraseDB == nullptr)
		return;
	FillTemplateVariables(&gVariableTable);
	char explanation[256];
	gVariableTable.Expand("Added {datetime}", explanation);
	UIDBLayer* browser = fRootContext != nullptr
		? dynamic_cast<UIDBLayer*>(fRootContext->FindChildByName("PhraseDB"))
		: nullptr;
	for (std::unique_ptr<Phrase>& phrase : pending) {
		phrase->SetExplanation(explanation);
		// A generator phrase is kept as the notes it makes now: a preset of it.
		const bool preset = (phrase->Flags() & kPhraseGenerator) != 0;
		if (preset)
			phrase->RemoveGenerators();
		char name[kPhraseNameSize];
		FreeBrowserPhraseName(*phrase, preset, name, sizeof(name));
		phrase->SetName(name);
		const char* group = preset ? kSavedPresetsGroup : kSavedGroup;
		// The database takes over ownership, and the phrase pointer is null from here on, so the
		// selection below uses the local name. Adding inside the loop also lets the next phrase
		// see this name: two called "Bass" in one batch become "Bass Mod 1" and "Bass Mod 2".
		gPhraseDB->AddPhrase(phrase.release(), group);
		if (browser != nullptr)
			(void)SelectRecordByName(browser->View(), name, group, true);
	}
}
