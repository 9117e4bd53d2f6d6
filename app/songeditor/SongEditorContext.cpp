// The song editor context: its events, the toolbar's commands, drops and the phrase selection.
#include "SongEditorContext.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "app/browser/UIDBLayer.h"
#include "app/controls/DragCodes.h"
#include "app/controls/EditorCodes.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/PlacementCommands.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEditorCommands.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TrackHeaderCommands.h"
#include "app/inspectors/TimeFormats.h"
#include "app/inspectors/UIStructureInspector.h"
#include "app/inspectors/UITimelineInspector.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/phraseeditor/PhraseLaneHost.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PApplication.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/AudioRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "ControllerLane.h"
#include "ModeToolbar.h"
#include "SongNoteEdits.h"

namespace {

// The bit for replacing in the "phrasepreview" setting. It has to stay equal to the bit of
// "Preview Phrase For Replacing" in the preview menu's table.
constexpr int32 kPreviewForReplacing = 0x4;
constexpr int32 kTimeTextSize = 256;
constexpr int32 kTimeTextLimit = 127;

// The twelve events the context hears, in the order it subscribes to them.
const char* const kSubscriptions[] = {kStructureActiveViewChanged, kFragmentDataChanged,
	kFragmentSelectionChanged, kSongStructureChanged, kTrackContentsChanged,
	kTrackPropertiesChanged, kTimelineRangeChanged, kPhraseSelectionChanged, kNoteSelectionChanged,
	kBrowserClosed, kBrowserOpened, kPhraseSelected};

struct BrowserEntry {
	const char* context;
	uint32 what;
};
// Ordered by browser index. The same index picks the button in fControls.browsers, so the order
// here and the order of the buttons must agree.
const BrowserEntry kBrowsers[kBrowserCount] = {
	{"ChordDB", kOpenChordBrowser},
	{"ProgressionDB", kOpenProgressionBrowser},
	{"ScaleDB", kOpenScaleBrowser},
	{"PhraseDB", kOpenPhraseBrowser},
	{"VariationDB", kOpenVariationBrowser},
	{"InstrumentDB", kOpenInstrumentBrowser},
};

// Reads through the placement and its phrase, so the caller must already know that the placement
// still exists.
bool IsAudio(const PlacedPhrase* placement)
{
	return (placement->GetPhrase()->Flags() & kPhraseAudio) != 0;
}

// A composition's name as a file name of its own: no folder separators or control characters.
void SafeFileName(const char* name, char* out, size_t size)
{
	// The bound length + 1 < size keeps one byte for the terminator, so a long name is cut to fit.
	// A null name is read as an empty one.
	size_t length = 0;
	for (const char* c = name != nullptr ? name : ""; *c != '\0' && length + 1 < size; c++) {
		const unsigned char byte = (unsigned char)*c;
		// The byte is tested unsigned, because bytes from 0x80 up could otherwise be negative and
		// count as control characters. "A/B" becomes "A_B", while the bytes of UTF-8 letters pass
		// unchanged.
		out[length++] = (byte < 0x20 || byte == '/' || byte == '\\' || byte == 0x7F) ? '_' : *c;
	}
	out[length] = '\0';
	// An empty name and the two folder names "." and ".." are of no use as a file name, so a fixed
	// name replaces them.
	if (length == 0 || strcmp(out, ".") == 0 || strcmp(out, "..") == 0)
		snprintf(out, size, "Composition");
}

// A plain function to serve as the refresh hook. It looks the context up on each call rather than
// keeping a pointer, and does nothing when there is none.
void RefreshTimeDisplays(int32 tick)
{
	if (SongEditorContext* context = SongEditor::FindContext())
		context->UpdateTimeDisplays(tick);
}

}  // namespace

const char* BrowserContextName(int32 browser)
{
	return browser >= 0 && browser < kBrowserCount ? kBrowsers[browser].context : nullptr;
}

uint32 BrowserButtonWhat(int32 browser)
{
	return browser >= 0 && browser < kBrowserCount ? kBrowsers[browser].what : 0;
}

// The context installs its own members as the song view's services, the note operations and the
// time refresh. That comes last, once the icons are made and the inspectors looked up, because
// other code can reach the context through these hooks from then on.
SongEditorContext::SongEditorContext(Context* parent) :
	Context(parent, kSongEditorContextName, false),
	fActiveUnit(nullptr),
	fSongView(nullptr),
	fComposition(nullptr),
	fModeMenuLayer(nullptr),
	fModeIcons{},
	fToolbar(new ModeToolbar(this)),
	fServices(this),
	fNoteOperations(this)
{
	// Shared as the pointer it holds: the atomic is laid out as one.
	static_assert(sizeof(fActiveUnit) == sizeof(std::uintptr_t)
		&& std::atomic<StructureUnit*>::is_always_lock_free);
	fActiveViewData.Bind(this, "active_view", P_POINTER_TYPE, &fActiveUnit);
	for (const char* name : kSubscriptions)
		SubscribeEvent(name, nullptr, nullptr);
	RegisterEvent(kPhraseSelectionChanged);
	RegisterEvent(kNoteSelectionChanged);
	RegisterEvent(kTimelinePositionChanged);
	_MakeModeIcons();
	fServices.FindInspectors();
	SetSongViewServices(&fServices);
	SetNoteOperations(&fNoteOperations);
	SetTimeDisplaysRefresh(RefreshTimeDisplays);
}

// The hooks are taken back before the members they point to are destroyed. The services and the
// note operations are cleared only if they are still this context's, so that a successor which has
// already installed its own keeps them.
SongEditorContext::~SongEditorContext()
{
	SetTimeDisplaysRefresh(nullptr);
	if (InstalledNoteOperations() == &fNoteOperations)
		SetNoteOperations(nullptr);
	if (SongViewHost() == &fServices)
		SetSongViewServices(nullptr);
	UnregisterEvent(kPhraseSelectionChanged);
	UnregisterEvent(kNoteSelectionChanged);
	UnregisterEvent(kTimelinePositionChanged);
	delete fToolbar;
}

void SongEditorContext::SetSongView(class SongView* view)
{
	// The lane editor was built for the old view and must not outlive the change. Setting the same
	// view again keeps it.
	if (view != fSongView)
		fLaneEditor.reset();
	fSongView = view;
}

// Made on first use for the current view and kept until the view changes; null while there is no
// view.
ControllerLane* SongEditorContext::LaneEditor()
{
	if (fSongView == nullptr)
		return nullptr;
	if (fLaneEditor == nullptr)
		fLaneEditor = std::make_unique<ControllerLane>(fSongView);
	return fLaneEditor.get();
}

// The shown unit goes back to the new composition's root, or to null without a composition, so
// that it never refers to the previous song. The rebuild is immediate here, not posted.
void SongEditorContext::SetComposition(Composition* composition, bool rebuild)
{
	fComposition = composition;
	fActiveUnit = composition != nullptr ? composition->RootUnit() : nullptr;
	if (rebuild && fSongView != nullptr)
		fSongView->Rebuild();
}

// #pragma mark - dispatch

bool SongEditorContext::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	// The browser buttons' codes live in the table, so they are matched there before the switch
	// sees the message.
	for (int32 browser = 0; browser < kBrowserCount; browser++) {
		if (message->what == kBrowsers[browser].what) {
			_OpenBrowser(browser, message);
			return true;
		}
	}
	switch (message->what) {
		case P_CONTEXT_EVENT:
			return _HandleEvent(message);
		case kSongEditorFile:
			_File(message);
			return true;
		case kSongEditorStructure:
			_OpenPanelAt("Structure", "structurebutton");
			return true;
		case kSongEditorGroupTrack:
			_ToggleGroupTrack(message);
			return true;
		case kSongEditorModeMenu:
			ShowModeMenu();
			return true;
		case kSongEditorModeChange:
			ChangeMode(message->GetInt32("mode"));
			return true;
		case kSongEditorNoteSelected:
			_NoteSelected(message);
			return true;
		case kTransportStop:
			_Stop(message);
			return true;
		case kSongEditorMouseHelp:
			ShowMouseHelp();
			return true;
		case kSongEditorKeyboardHelp:
			ShowKeyboardHelp();
			return true;
		case kSongEditorUpdate:
			_Update();
			return true;
		case kSongEditorRebuild:
			_Rebuild();
			return true;
		case kSongEditorStructureChanged:
			_StructureChanged();
			return true;
		case kSongEditorInvalidate:
			_Invalidate();
			return true;
		case kSongEditorBrowserButton:
			_SetBrowserButton(message->GetString("objname"), message->GetInt32("state"));
			return true;
		case kSongEditorPhraseSelection:
			// Here the posted phrase selection arrives, on the window's looper. Without a view the
			// message still counts as handled.
			if (fSongView != nullptr)
				fSongView->HandlePhraseSelectionChanged(
					static_cast<PlacedPhrase*>(message->GetPointer("placement")));
			return true;
		case kSongEditorUpdateAndTell: {
			_Update();
			// A lane's edit, made and posted before: told as an edit's news.
			ChangeNotice notice(this, false);
			notice.Tell(kTrackContentsChanged);
			return true;
		}
		case kSongEditorPrimaryTime:
		case kSongEditorSecondaryTime:
			_EnterTime(message->what == kSongEditorPrimaryTime);
			return true;
		case kDragProgression:
		case kDragPhrase:
		case kDragVariation:
		case kDragChord:
		case kDragScale:
		case kDragInstrument:
			// Apart from a null message, a drop is the one case that can answer false, which
			// leaves the message to other handlers.
			return _Drop(message);
		default:
			// Every other code is taken without action.
			return true;
	}
}

// Turns each event into one of the context's own codes and posts it through _Later, so that it
// comes back through MessageReceived. Simple state is stored at once; an event without a name or
// with an unknown one is taken without action.
bool SongEditorContext::_HandleEvent(PMessage* message)
{
	const char* name = message->GetString("name");
	if (name == nullptr)
		return true;
	void* object = message->GetPointer("object");
	// The view's work waits for the window's looper: a publication holds the context registry's
	// lock, which a painting thread takes inside the window's hierarchy lock.
	if (strcmp(name, kStructureActiveViewChanged) == 0) {
		// The unit is stored right away and only the rebuild waits, so the rebuild finds the new
		// unit when it runs.
		fActiveUnit = static_cast<StructureUnit*>(object);
		_Later(kSongEditorRebuild);
	} else if (strcmp(name, kFragmentDataChanged) == 0) {
		// Marked before the update is posted, so that the mark is already set when the update
		// reaches the view.
		if (fSongView != nullptr)
			fSongView->MarkStructureChanged();
		_Later(kSongEditorUpdate);
	} else if (strcmp(name, kFragmentSelectionChanged) == 0) {
		_Later(kSongEditorUpdate);
	} else if (strcmp(name, kSongStructureChanged) == 0) {
		_Later(kSongEditorStructureChanged);
	} else if (strcmp(name, kTrackContentsChanged) == 0
		|| strcmp(name, kTrackPropertiesChanged) == 0) {
		_Later(kSongEditorUpdate);
	} else if (strcmp(name, kPhraseSelectionChanged) == 0) {
		// The view previews the phrase and, while the group track overwrites, arms the tracks
		// of the selection; the placement is only compared with the song's there.
		PMessage selection(kSongEditorPhraseSelection);
		selection.AddPointer("placement", object);
		_Later(&selection);
	} else if (strcmp(name, kTimelineRangeChanged) == 0) {
		_Later(kSongEditorInvalidate);
	} else if (strcmp(name, kPhraseSelected) == 0) {
		// Handled at once on the publishing thread, unlike the view work around it, since it edits
		// the song; its notice then reports the change.
		_ReplaceSelectedPlacements(message);
	} else if (strcmp(name, kBrowserClosed) == 0 || strcmp(name, kBrowserOpened) == 0) {
		PMessage button(kSongEditorBrowserButton);
		if (const char* browser = message->GetString("objname"))
			button.AddString("objname", browser);
		// Opened and closed share one code, told apart by the state 1 or 0, which becomes the
		// button's value.
		button.AddInt32("state", strcmp(name, kBrowserOpened) == 0 ? 1 : 0);
		_Later(&button);
	}
	return true;
}

void SongEditorContext::_Later(uint32 what)
{
	PMessage message(what);
	_Later(&message);
}

// Posts to this context through the song view's window. If that fails, the same message is handled
// before the call returns, on the caller's thread and under whatever locks the caller holds.
void SongEditorContext::_Later(PMessage* message)
{
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	if (window != nullptr && window->PostMessageTo(message, this) == P_OK)
		return;
	// No window to wait for (or it has stopped): at once.
	(void)MessageReceived(message);
}

// Checks the shown unit against the song before rebuilding. The inner block ends the song read
// first, so the view's rebuild does not run inside it.
void SongEditorContext::_StructureChanged()
{
	{
		SongRead read;
		Composition* composition = read.Song();
		StructureUnit* root = composition != nullptr ? composition->RootUnit() : nullptr;
		// The unit shown may have gone with the edit: the whole song is shown then.
		if (root != nullptr
			&& (fActiveUnit == nullptr
				|| (fActiveUnit != root && root->FindDescendant(fActiveUnit) == nullptr)))
			fActiveUnit = root;
	}
	_Rebuild();
}

void SongEditorContext::_Update()
{
	if (fSongView != nullptr)
		fSongView->Update();
}

void SongEditorContext::_Rebuild()
{
	if (fSongView != nullptr)
		fSongView->Rebuild();
}

void SongEditorContext::_Invalidate()
{
	if (fSongView != nullptr)
		fSongView->Invalidate(false);
}

// #pragma mark - browsers, panels and the group track

void SongEditorContext::_OpenBrowser(int32 browser, PMessage* message)
{
	const UIMouseEvent press = UIMouseEventOf(message);
	Context* root = Root();
	Context* panel = root != nullptr ? root->FindChildByName(kBrowsers[browser].context) : nullptr;
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	// With the browser's context present, only a request to it is sent, and the button is set
	// later when the opened or closed event comes back. The pressed mouse buttons travel along.
	if (panel != nullptr) {
		PMessage request(kBrowserOpenClose);
		request.AddPointer("window", window);
		request.AddPoint("position", PPoint(0, 100));
		UIAddButtonsField(&request, press.buttons);
		(void)panel->PostMessage(&request, false);
		return;
	}
	// Without the browser the button's own state tells whether it stands open.
	UIButton* button = fControls.browsers[browser];
	// The button's value is read after the press, so a nonzero value means the browser is to count
	// as open. Without a button the message's own state decides. The published event carries the
	// context name that _SetBrowserButton looks for.
	const bool open = button != nullptr ? button->Value() != 0 : message->GetInt32("state") != 0;
	PublishEvent(open ? kBrowserOpened : kBrowserClosed, kBrowsers[browser].context, nullptr, 0,
		nullptr, true);
}

// Finds the button by its browser's context name and changes it under the hierarchy lock of the
// button's own window. A null or unknown name, or a browser without a button, changes nothing.
void SongEditorContext::_SetBrowserButton(const char* name, int32 value)
{
	if (name == nullptr)
		return;
	for (int32 browser = 0; browser < kBrowserCount; browser++) {
		UIButton* button = fControls.browsers[browser];
		if (button == nullptr || strcmp(name, kBrowsers[browser].context) != 0)
			continue;
		UIHierarchyLocker locker(button->Window());
		button->SetValue(value);
		button->Invalidate(false);
		return;
	}
}

// With Control held, the press drags the composition out as a MIDI file; otherwise it opens the
// composition panel below the button.
void SongEditorContext::_File(PMessage* message)
{
	if (UIMouseEventOf(message).Control())
		_DragOutComposition();
	else
		_OpenPanelAt("Composition", "filebutton");
}

void SongEditorContext::OpenStructureInspectorAt(PPoint point)
{
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	auto* structure = dynamic_cast<UIStructureInspector*>(Context::FindByName("Structure"));
	if (window == nullptr || structure == nullptr)
		return;
	Composition* composition = nullptr;
	{
		// The read ends with this block, before the list is filled, because filling takes the song
		// lock itself.
		SongRead read;
		composition = read.Song();
	}
	structure->FillStructureList(composition);
	structure->panel.Open(window, point, 9);
}

// Works for any inspector found by its context name and does nothing if there is none. If the
// anchor element is missing, the panel opens at the window's origin.
void SongEditorContext::_OpenPanelAt(const char* contextName, const char* elementName)
{
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	auto* inspector = dynamic_cast<UIInspector*>(Context::FindByName(contextName));
	if (window == nullptr || inspector == nullptr)
		return;
	// The structure inspector's list is refilled from the open composition first; the list
	// takes the song lock itself and shows the composition only while it is still the open one.
	if (auto* structure = dynamic_cast<UIStructureInspector*>(inspector)) {
		Composition* composition = nullptr;
		{
			SongRead read;
			composition = read.Song();
		}
		structure->FillStructureList(composition);
	}
	// Below its button, so that the row's other buttons, which open the other panels, stay in
	// sight and within reach.
	UIElement* anchor = window->FindElement(elementName);
	inspector->panel.Open(window, anchor != nullptr ? anchor->Frame().LeftBottom() : PPoint(0, 0),
		9);
}

// Writes the open composition to a MIDI file in the drag-out folder and then starts a drag that
// carries the file's path. A missing folder or a failed export ends in a popup and no drag.
void SongEditorContext::_DragOutComposition()
{
	EditorServices* editor = Editor();
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	const char* folder = SongViewHost()->DragOutFolder();
	if (editor == nullptr || window == nullptr)
		return;
	if (folder == nullptr) {
		editor->ShowErrorPopup("The composition cannot be dragged out: no folder to write it to.");
		return;
	}
	// The 160 bytes beyond the folder's share hold the file name: 10 characters of slash and
	// prefix, up to 127 of the composition's name, 4 of extension and the terminator make 142.
	char path[P_APP_PATH_SIZE + 160];
	status_t written = P_ERROR;
	{
		// The read covers both the name and the export, so the composition stays the open one
		// until the file is written. It ends before any popup or drag starts.
		SongRead read;
		Composition* composition = read.Song();
		if (composition == nullptr)
			return;
		char name[128];
		SafeFileName(composition->Name(), name, sizeof(name));
		snprintf(path, sizeof(path), "%s/Melvanta-%s.mid", folder, name);
		written = composition->ExportMidi(path);
	}
	// A file that could not be written is not offered to other programs.
	if (written != P_OK) {
		editor->ShowErrorPopup("The MIDI file of the composition could not be written.");
		return;
	}
	PMessage drag(kDropFilesWhat);
	drag.AddString("file", path);
	StartDrag(window, &drag, ModeIcon(0), PPoint(16, 16));
}

void SongEditorContext::_ToggleGroupTrack(PMessage* message)
{
	// The notice is made before the switch and ends after it at the close of the method, so it
	// spans the whole change.
	ChangeNotice notice(Root(), true);
	(void)SetGroupTrackOverwriting(message->GetInt32("state") != 0);
}

void SongEditorContext::_Stop(PMessage* message)
{
	// The transport's STOP: one way to stop and to silence everything.
	if (UITransportInspector* transport = TransportInspector()) {
		(void)transport->PostMessage(message, false);
		return;
	}
	EditorServices* editor = Editor();
	if (editor == nullptr)
		return;
	editor->StopPlayback();
	if (!UIMouseEventOf(message).IsSecondary())
		return;
	if (AudioRenderer* engine = editor->AudioEngine()) {
		// The song is read for as long as the engine works on the composition.
		SongRead read;
		engine->AllSoundOff(read.Song());
	}
	editor->ShowErrorPopup("Panic! All sounds muted.");
}

// #pragma mark - the lanes' selections

void SongEditorContext::_NoteSelected(PMessage* message)
{
	PhraseEditorElement* lane = static_cast<PhraseEditorElement*>(message->GetPointer("editor"));
	PlacedPhrase* placement = nullptr;
	// Tests whether the field is there, not whether it is null: a null placement still updates the
	// toolbar and the other lanes. A message without the field goes straight to arming the tracks.
	if (message->FindPointer("phrase", (void**)&placement) == P_OK) {
		fToolbar->Update(lane, placement, message->GetInt32("note_ix"));
		_ClearActivePlacementsExcept(lane);
	}
	_ArmTracksWithSelectedNotes();
}

// Leaves the focus phrase only in the given lane; with a null lane every lane loses it. The view
// lock covers the walk through the lanes and is released before the redraw.
void SongEditorContext::_ClearActivePlacementsExcept(PhraseEditorElement* lane)
{
	if (fSongView == nullptr)
		return;
	{
		PAutoLocker viewLocker(fSongView->ViewLock());
		for (int32 i = 0; i < fSongView->CountLaneEditors(); i++) {
			PhraseEditorElement* editor = fSongView->LaneEditorAt(i);
			if (editor != nullptr && editor != lane)
				editor->SetFocusPhrase(nullptr);
		}
	}
	_Invalidate();
}

void SongEditorContext::_ArmTracksWithSelectedNotes()
{
	// The arming is the last operand, so it runs only with a view and in mode 1. The view is
	// updated and redrawn only when the call reports true.
	if (fSongView == nullptr || fToolbar->EditingMode() != 1 || !ArmTracksWithSelectedNotes())
		return;
	_Update();
	_Invalidate();
}

// A null lane to spare means that all notes are deselected. DeselectAllNotesInLanes does the same
// with a track as the exception.
bool SongEditorContext::DeselectAllNotes(PhraseEditorElement* spare)
{
	if (spare == nullptr)
		return SongEditor::DeselectAllNotes(fSongView);
	return SongEditor::DeselectAllNotesExcept(fSongView, spare);
}

bool SongEditorContext::DeselectAllNotesInLanes(Track* keep)
{
	if (keep == nullptr)
		return SongEditor::DeselectAllNotes(fSongView);
	return SongEditor::DeselectNotesExceptTrack(fSongView, keep);
}

// The event's object is the selection itself; the editor it came from travels beside it in the
// data message. This context subscribes to the event too, so the selection returns through
// _HandleEvent.
void SongEditorContext::BroadcastPhraseSelection(void* object, void* editor)
{
	PMessage data(kPhraseSelectionData);
	data.AddPointer("editor", editor);
	PublishEvent(kPhraseSelectionChanged, nullptr, object, 0, &data, true);
}

void SongEditorContext::BroadcastNoteSelection(void* object)
{
	PublishEvent(kNoteSelectionChanged, nullptr, object, 0, nullptr, true);
}

// Puts the picked phrase in place of the selected placements, then previews the first replacement
// if the settings allow it. A state of 0 or a null phrase is no pick and changes nothing.
void SongEditorContext::_ReplaceSelectedPlacements(PMessage* message)
{
	const Phrase* picked = static_cast<const Phrase*>(message->GetPointer("object"));
	EditorServices* editor = Editor();
	if (message->GetInt32("state") == 0 || picked == nullptr || editor == nullptr)
		return;
	int32 trackID = -1;
	const PlacedPhrase* first = nullptr;
	bool replaced = false;
	{
		// The notice ends with this block, before the song is read again for the preview.
		ChangeNotice notice(this, true);
		replaced = ReplaceSelectedPlacements(picked, &trackID, &first);
	}
	// No preview while the song plays. Unset settings count as 1 and 255, the preview menu's own
	// defaults, so the preview starts out on; a stored 251 has bit 0x4 cleared and turns off just
	// this one.
	if (!replaced || editor->IsPlaying() || editor->IntSetting("enablepreview", 1) == 0
		|| (editor->IntSetting("phrasepreview", 255) & kPreviewForReplacing) == 0)
		return;
	AudioRenderer* engine = editor->AudioEngine();
	SongRead read;
	Composition* composition = read.Song();
	// The song may have changed since the edit, so the track is looked up again by its ID instead
	// of through a kept pointer.
	Track* track = composition != nullptr ? composition->FindTrackByID(trackID) : nullptr;
	// The order matters: HasPhrase must confirm that the track still holds the placement before
	// IsAudio reads through it. Audio phrases are not previewed.
	if (engine == nullptr || track == nullptr || !track->HasPhrase(first) || IsAudio(first))
		return;
	// The song still holds it on that track: it is played.
	PlacedPhrase* placement = const_cast<PlacedPhrase*>(first);
	placement->SetMark(1);
	// Notes still sounding are stopped first, so that they do not mix with the preview.
	engine->StopCompositionNotes(composition);
	engine->PreviewPhraseOnTrack(track, placement, false);
}

// #pragma mark - drops

bool SongEditorContext::_Drop(PMessage* message)
{
	PPoint point;
	// A drop without a point cannot be assigned to any element, so it is taken and ends here.
	if (message->FindPoint("drop_point", &point) != P_OK)
		return true;
	// Only a drop on the song view is the song editor's (edges included), not one on a panel
	// floating over it; the editor window tries its other handlers for the others. The song
	// view places what lands on it.
	if (fSongView == nullptr || !fSongView->Frame().Contains(point))
		return false;
	UIWindow* window = fSongView->Window();
	UIElement* hit = window != nullptr ? window->FindElementAt(point, false, false) : nullptr;
	// The topmost element at the point may be a child of the song view, so the walk goes up
	// through the parents. Reaching the top without meeting the view means that something else
	// covers it there.
	while (hit != nullptr && hit != fSongView)
		hit = hit->Parent();
	if (hit != fSongView)
		return false;
	(void)fSongView->HandleDrop(message);
	return true;
}

// #pragma mark - time displays

void SongEditorContext::UpdateTimeDisplays(int32 tick)
{
	if (fSongView == nullptr)
		return;
	fSongView->SetTimeDisplay(tick, true);
	UIWindow* window = fSongView->Window();
	if (window == nullptr || !window->LockHierarchy())
		return;
	for (UIButton* display : fControls.timeDisplays) {
		if (display != nullptr)
			window->InvalidateRect(display->Frame(), UIInvalidate::kNow, display);
	}
	window->UnlockHierarchy();
}

// Lets the user type a time over the primary display (index 0) or the secondary one (index 1) and
// moves the timeline position there.
void SongEditorContext::_EnterTime(bool primary)
{
	UIButton* display = fControls.timeDisplays[primary ? 0 : 1];
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	UITimelineInspector* timeline = TimelineInspector();
	if (display == nullptr || window == nullptr)
		return;
	// Chosen once and used both to write the text and to parse it afterwards, so the entry is read
	// in the format in which it was shown, even if the inspector's format changes while the box is
	// open.
	const int32 format = timeline != nullptr
		? (primary ? timeline->PrimaryFormat() : timeline->SecondaryFormat())
		: (primary ? kDefaultPrimaryTimeFormat : kDefaultSecondaryTimeFormat);
	// The box edits this buffer in place, so the buffer has to last until OpenEditBox returns.
	char text[kTimeTextSize];
	(void)FormatTimecode(text, sizeof(text), fSongView->TimelinePosition(), format);
	// The box takes the request over and deletes it when it ends; the text stays ours.
	EditBoxRequest* request = new EditBoxRequest(display->Frame(), text, kTimeTextLimit,
		kEditBoxRenameFlags, nullptr, nullptr, this);
	request->SetHost(EditBoxHostOf(window));
	ClearMouseDownThreadFlag();
	window->SetOpenEditBox(request);
	// The box runs a message loop of its own: the window goes on without its looper lock.
	window->Unlock();
	const int32 result = OpenEditBox(request);
	const bool relocked = window->Lock();
	// The request is deleted by now, so its pointer serves only for comparison. A different box
	// opened in the meantime stays registered.
	if (window->OpenEditBox() == request)
		window->SetOpenEditBox(nullptr);
	// A failed relock, a nonzero result or an empty text leaves the timeline position as it was.
	if (!relocked || result != 0 || text[0] == '\0')
		return;
	fSongView->SetTimelinePosition(ParseTimecode(text, format), false, false);
	UpdateTimeDisplays(-1);
	_Invalidate();
}

// #pragma mark - the one context

namespace SongEditor {

// Null when no context has the name or the one found is of another type, so callers must check the
// result.
SongEditorContext* FindContext()
{
	return dynamic_cast<SongEditorContext*>(Context::FindByName(kSongEditorContextName));
}

}  // namespace SongEditor
