// The transport inspector: the transport's commands, the switches and the end of playback.
#include "UITransportInspector.h"

#include <cstring>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "InspectedView.h"
#include "ToolbarIcons.h"
#include "UITimelineInspector.h"

namespace {

// Runs the transport: builds the row of buttons, turns their messages into calls on the editor's
// services and keeps the buttons in step with playback. Messages enter through MessageReceived,
// where a right click opens the panel, or means panic on Stop. The loop and selection-only
// switches are kept in two atomics and handed to the song renderer only during playback, under the
// renderer lock. The end of a play comes back as kTransportEnded, and _Ended makes sure no newer
// play has begun before it moves the cursor and releases the buttons. The buttons exist only after
// BuildTransportButtons, so the helpers that set them accept a missing one.
constexpr uint32 kLabelColour = 0xFF5DC1FF;

struct ButtonKind {
	const char* label;
	uint32 what;
	uint32 style;
	bool coloured;
	const char* help;
};

// The order is fixed: BuildTransportButtons stores the button of entry i in fButtons[i] and
// compares i with kRecordButton and kPlaySelectionButton, so an entry that moves takes another
// button's pictures and rules.
const ButtonKind kButtons[5] = {
	{"STOP", kTransportStop, 0, false,
		"Stop playback.\nJump to the beginning if already stopped.\nIt is also a PANIC! button if "
		"you press\nwith the right mouse button."},
	{"PLAY", kTransportPlay, 0x1020, false,
		"Start playback from the current timeline position\ntill the end of the composition. When "
		"timeline region\nexists only the region will be played back.\n\nRight click will open the "
		"transport inspector with more options."},
	{"REC", kTransportRecord, 0x1020, false,
		"Record from MIDI input to the currently selected track.\nThe whole recording is put into "
		"one phrase and converted\nto relative form automatically depending on the "
		"settings.\n\nRight click will open the transport inspector with more options."},
	{"PLAYSEL", kTransportPlaySelection, 0x1001, true,
		"Play or record in selected timeline region\n\nRight click will open the transport "
		"inspector with more options."},
	{"LOOP", kTransportLoop, 0x1001, true,
		"Enable/disable loop playback mode\n\nRight click will open the transport inspector with "
		"more options."},
};

// The song renderer is expected as the engine's first source. Null means no engine, no source or a
// first source of another type. Callers take the renderer lock before asking and use the result
// only if they got it.
RTSongRenderer* Player(AudioRenderer* engine)
{
	return engine != nullptr && engine->CountSources() > 0
		? dynamic_cast<RTSongRenderer*>(engine->SourceAt(0))
		: nullptr;
}

AudioRenderer* Engine()
{
	return Editor() != nullptr ? Editor()->AudioEngine() : nullptr;
}

// The values count only when this returns true. An empty region, say 960 to 960, is written to
// start and end and then refused; without a usable timeline they are not written at all.
bool RegionUsable(int32* start, int32* end)
{
	UITimelineInspector* timeline = TimelineInspector();
	if (timeline == nullptr || !timeline->IsRegionUsable())
		return false;
	*start = timeline->RegionStart();
	*end = timeline->RegionEnd();
	return *start < *end;
}

// Record and Play Selection, the two buttons that are enabled and disabled here, get a picture for
// the disabled state.
void SetImages(UIButton* button, int32 index)
{
	switch (index) {
		case UITransportInspector::kStopButton:
			button->SetImages(ToolbarIconBitmap(kIconStop), ToolbarIconBitmap(kIconStopActive),
				nullptr);
			break;
		case UITransportInspector::kPlayButton:
			button->SetImages(ToolbarIconBitmap(kIconPlay), ToolbarIconBitmap(kIconPlayActive),
				nullptr);
			break;
		case UITransportInspector::kRecordButton:
			button->SetImages(ToolbarIconBitmap(kIconRecord), ToolbarIconBitmap(kIconRecordActive),
				ToolbarIconBitmap(kIconRecordDisabled));
			break;
		case UITransportInspector::kPlaySelectionButton:
			button->SetImages(ToolbarIconBitmap(kIconPlaySelection),
				ToolbarIconBitmap(kIconPlaySelection),
				ToolbarIconBitmap(kIconPlaySelectionDisabled));
			break;
		default:
			button->SetImages(ToolbarIconBitmap(kIconLoop), ToolbarIconBitmap(kIconLoop),
				ToolbarIconBitmap(kIconLoopActive));
			break;
	}
}

}  // namespace

UITransportInspector::UITransportInspector(Context* parent) :
	UIInspector(parent, kTransportInspectorName, 1),
	fLoop(false),
	fSelectionOnly(false),
	fButtonRow(nullptr),
	fButtons{},
	fSpeedSelector(nullptr),
	fMappingField(nullptr),
	fReplaceBox(nullptr)
{
	SetTitle("Transport");
	AddPropertiesPage(BuildOptionsPage());
	AddActionsPage(BuildActionsPage());
	AddHelpPage("Edit playback and record options.");
	// Both arrive in MessageReceived as P_CONTEXT_EVENT: the first decides about the Play
	// Selection button, the second about Record.
	SubscribeEvent(kTimelineRangeChanged, nullptr, nullptr);
	SubscribeEvent(kTrackSelectionChanged, nullptr, nullptr);
	// These are the events _PublishFromRoot sends; each registration here has its counterpart in
	// the destructor.
	RegisterEvent(kPlaybackStarted);
	RegisterEvent(kPlaybackStopped);
}

UITransportInspector::~UITransportInspector()
{
	UnregisterEvent(kPlaybackStarted);
	UnregisterEvent(kPlaybackStopped);
}

UIElement* UITransportInspector::BuildTransportButtons()
{
	// The row is built once. A second call returns null and not the existing row, so a caller has
	// to test the result before adding it anywhere.
	if (fButtonRow != nullptr)
		return nullptr;
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	row->SetSpacing(1);
	int32 start = 0, end = 0;
	// The region may have been set before the buttons existed, so its state is read now; later
	// changes come through _RangeChanged.
	const bool usable = RegionUsable(&start, &end);
	for (int32 i = 0; i < 5; i++) {
		const ButtonKind& kind = kButtons[i];
		// A press queued when the inspector goes is dropped.
		const PMessage message = InspectorMessage(kind.what);
		UIButton* button = new UIButton(PRect(0, 0, 32, 32), "", kind.label, &message);
		button->SetStyle(kind.style);
		if (kind.coloured)
			button->SetLabelColors(kLabelColour, kLabelColour);
		button->SetHelpText(kind.help);
		SetImages(button, i);
		button->SetAlignment(kAlignImageOnly);
		button->SetSizing(32, 32, 32, 32, UI_SIZE_FIXED, 1);
		button->SetValue(0);
		// Record stays disabled until a kTrackSelectionChanged event brings an "object".
		if (i == kRecordButton)
			button->SetEnabled(false);
		if (i == kPlaySelectionButton)
			button->SetEnabled(usable);
		if (i == kPlaySelectionButton) {
			UIElement* spacer = new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 10, 10, 1, 1, 0, 0);
			row->AddChild(spacer);
		}
		row->AddChild(button);
		fButtons[i] = button;
	}
	row->SetTarget(this);
	fButtonRow = row;
	return row;
}

// Null for an index outside 0 to 4, and for each index before the row is built.
UIButton* UITransportInspector::ButtonAt(int32 index) const
{
	return index >= 0 && index < 5 ? fButtons[index] : nullptr;
}

bool UITransportInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	const bool right = UIMouseEventOf(message).IsSecondary();
	switch (message->what) {
		case P_CONTEXT_EVENT: {
			const char* name = message->GetString("name");
			if (name == nullptr)
				return UIInspector::MessageReceived(message);
			// Both events go on to the base class after they are handled here, so this case has no
			// early return for them.
			if (strcmp(name, kTimelineRangeChanged) == 0)
				_RangeChanged();
			else if (strcmp(name, kTrackSelectionChanged) == 0)
				_SetButtonEnabled(kRecordButton, message->GetPointer("object") != nullptr);
			return UIInspector::MessageReceived(message);
		}
		case kInspectorOpen: {
			PPoint point;
			UIWindow* window = nullptr;
			(void)message->FindPoint("pos", &point);
			(void)message->FindPointer("window", (void**)&window);
			// An open panel stays where it is. A message without "window" leaves the pointer null
			// and opens nothing.
			if (!panel.IsOpen() && window != nullptr)
				panel.Open(window, point, 25);
			return true;
		}
		case kTransportEnded:
			_Ended(message);
			return true;
		case kTransportPlay:
		case kTransportRecord:
			// A right click must leave before the start below, or opening the panel would also
			// start playback or recording.
			if (right) {
				_OpenFromButton();
				return true;
			}
			if (EditorServices* editor = Editor()) {
				if (message->what == kTransportPlay)
					editor->StartPlayback();
				else
					editor->StartRecording();
			}
			_PublishFromRoot(kPlaybackStarted);
			return true;
		case kTransportPlaySelection:
			if (right)
				_OpenFromButton();
			else
				_SetSelectionOnly(message->GetInt32("state") != 0);
			return true;
		case kTransportLoop:
			if (right)
				_OpenFromButton();
			else
				_SetLoop(message->GetInt32("state") != 0);
			return true;
		case kTransportStop:
		case kTransportPanic:
			_Stop(message->what == kTransportPanic || right);
			return true;
		case kTransportSpeed:
			_SetSpeed(message);
			return true;
		default:
			// The base class sees the message only when _HandleOptions did not take it.
			return _HandleOptions(message) || UIInspector::MessageReceived(message);
	}
}

// Used for a right click on any of the four buttons that open the panel, which therefore always
// appears at the lower left corner of Play. It posts kInspectorOpen to this inspector and does not
// open the panel itself.
void UITransportInspector::_OpenFromButton()
{
	UIButton* play = fButtons[kPlayButton];
	UIWindow* window = fButtonRow != nullptr ? fButtonRow->Window() : nullptr;
	if (play == nullptr || window == nullptr)
		return;
	PMessage open(kInspectorOpen);
	open.AddPoint("pos", PPoint(play->Frame().left, play->Frame().bottom));
	open.AddPointer("window", window);
	(void)PostMessage(&open, false);
}

// A plain stop and a panic share the first half: playback is stopped, both buttons are released
// and the event is sent. Only a panic goes on to silence the engine and tell the user.
void UITransportInspector::_Stop(bool panic)
{
	EditorServices* editor = Editor();
	if (editor != nullptr)
		editor->StopPlayback();
	_SetButtonValue(kPlayButton, 0);
	_SetButtonValue(kRecordButton, 0);
	_PublishFromRoot(kPlaybackStopped);
	if (!panic || editor == nullptr)
		return;
	if (AudioRenderer* engine = editor->AudioEngine()) {
		// AllSoundOff is given the song, so the song lock is held for the whole call.
		SongRead read;
		if (read.IsLocked())
			engine->AllSoundOff(read.Song());
	}
	editor->ShowErrorPopup("Panic! All sounds muted.");
}

void UITransportInspector::_Ended(PMessage* message)
{
	EditorServices* editor = Editor();
	SongView* view = InspectedSongView();
	UIButton* play = fButtons[kPlayButton];
	UIWindow* window = view != nullptr ? view->Window() : nullptr;
	// The play button's window is the fallback, so that the buttons are still changed under the
	// hierarchy lock when there is no song view.
	if (window == nullptr && play != nullptr)
		window = play->Window();
	int32 endedPlay = -1;
	{
		// Under the hierarchy lock, which a start takes to show its play button after counting
		// itself: a start is either seen here or shows its button after this notice is done.
		UIHierarchyLocker hierarchy(window);
		// The end of a play that a new start has overtaken: the new play keeps its cursor and
		// button.
		int32 serial = 0;
		// If the notice of play 4 arrives when the view already counts 5, the whole method ends
		// here: no button, event or recording is touched. Without a view or a "serial" this test
		// is skipped and IsPlaying below decides.
		if (view != nullptr && message->FindInt32("serial", &serial) == P_OK
			&& (uint32)serial != view->PlaySerial())
			return;
		// Taken while the lock still holds off a new start, for use after the lock is gone. It
		// stays -1 without a view, and the recording is then stopped without naming a play.
		if (view != nullptr)
			endedPlay = (int32)view->PlaySerial();
		if (editor != nullptr && editor->IsPlaying())
			return;
		int32 position = 0;
		if (view != nullptr && hierarchy.IsLocked()
			&& message->FindInt32("newpos", &position) == P_OK) {
			// The order the play cursor's thread takes them in: the hierarchy, then the view.
			PAutoLocker viewLocker(view->ViewLock());
			if (viewLocker.IsLocked())
				view->SetTimelinePosition(position, true, false);
		}
		_SetButtonValue(kPlayButton, 0);
		_SetButtonValue(kRecordButton, 0);
	}
	// Sent after the hierarchy lock is released, because events are delivered inside the
	// publication and the listeners would otherwise run with the lock held.
	_PublishFromRoot(kPlaybackStopped);
	if (editor == nullptr || !editor->IsRecording())
		return;
	// Only this play's recording is stopped: one the user started since the checks above keeps
	// running.
	if (endedPlay >= 0)
		editor->StopRecordingOfPlay((uint32)endedPlay);
	else
		editor->StopRecording();
}

void UITransportInspector::_SetSelectionOnly(bool on)
{
	// The switch is atomic, so other threads may read it without a lock. Relaxed order is enough
	// for the flag alone; it promises nothing about other data written around it.
	fSelectionOnly.store(on, std::memory_order_relaxed);
	_ApplyToPlayer();
}

void UITransportInspector::_SetLoop(bool on)
{
	// Stored even when nothing plays, and shown by IsLoopOn from then on. A playing song gets it
	// through SetEnd, which is given the player's present end again so that only the loop flag
	// changes.
	fLoop.store(on, std::memory_order_relaxed);
	AudioRenderer* engine = Engine();
	if (engine == nullptr || Editor() == nullptr || !Editor()->IsPlaying())
		return;
	RenderLocker locker(engine->RendererLock());
	if (RTSongRenderer* player = Player(engine); locker.IsLocked() && player != nullptr)
		player->SetEnd(player->EndTick(), IsLoopOn());
}

void UITransportInspector::UpdateTransportButtons(bool loop, bool selectionOnly)
{
	int32 start = 0, end = 0;
	fLoop.store(loop, std::memory_order_relaxed);
	// Selection-only needs a usable region: asked for without one, it is stored as off. The
	// buttons below are set from the stored switches and not from the arguments, so they show what
	// really applies.
	fSelectionOnly.store(selectionOnly && RegionUsable(&start, &end), std::memory_order_relaxed);
	_SetButtonValue(kLoopButton, IsLoopOn() ? 1 : 0);
	_SetButtonValue(kPlaySelectionButton, IsSelectionOnly() ? 1 : 0);
	AudioRenderer* engine = Engine();
	if (engine == nullptr || Editor() == nullptr || !Editor()->IsPlaying())
		return;
	{
		// The braces release the renderer lock before _ApplyToPlayer takes it again for the range.
		RenderLocker locker(engine->RendererLock());
		if (RTSongRenderer* player = Player(engine); locker.IsLocked() && player != nullptr)
			player->SetEnd(player->EndTick(), IsLoopOn());
	}
	_ApplyToPlayer();
}

void UITransportInspector::_ApplyToPlayer()
{
	AudioRenderer* engine = Engine();
	if (engine == nullptr || Editor() == nullptr || !Editor()->IsPlaying())
		return;
	int32 start = 0, end = -1;
	// The region is read before the renderer lock is taken, so the timeline is not consulted while
	// the renderer is held. With the switch off it is not read at all.
	const bool region = IsSelectionOnly() && RegionUsable(&start, &end);
	RenderLocker locker(engine->RendererLock());
	RTSongRenderer* player = Player(engine);
	if (!locker.IsLocked() || player == nullptr)
		return;
	// With a region of 960 to 3840 the player gets exactly these ticks; without one it gets 0 and
	// -1, the pair that stands for no region.
	if (region)
		player->SetRange(start, end);
	else
		player->SetRange(0, -1);
}

void UITransportInspector::_SetSpeed(PMessage* message)
{
	UIMenuSelector* selector = nullptr;
	// Only the selector this inspector keeps is accepted; a message with another one, or with
	// none, is ignored.
	if (message->FindPointer("menuselector", (void**)&selector) != P_OK || selector == nullptr
		|| selector != fSpeedSelector)
		return;
	const int32 factor = selector->IntValue();
	EditorServices* editor = Editor();
	if (editor == nullptr)
		return;
	// The tempo map is rebuilt under the song lock; a playing song goes on from the same
	// musical position.
	// The speed is the transport's, not kept with the song.
	SongRead read;
	Composition* composition = read.Song();
	if (composition == nullptr)
		return;
	AudioRenderer* engine = editor->AudioEngine();
	const bool playing = editor->IsPlaying() && engine != nullptr;
	// Has to run while the old tempo map is still valid: the player fixes its position as a tick,
	// which a change of speed does not alter.
	if (playing) {
		RenderLocker locker(engine->RendererLock());
		if (RTSongRenderer* player = Player(engine); locker.IsLocked() && player != nullptr)
			player->UpdateCurrentTick();
	}
	{
		PAutoLocker structure(composition->RenderLocker());
		composition->SetPlaybackSpeed(factor);
		composition->InvalidateTempoMap();
		// The tempo map is built again at once for the song that plays on.
		if (playing)
			composition->UpdateStructure();
	}
	if (!playing)
		return;
	// Sample positions follow from the new tempo map, so they are worked out last. At half the
	// tempo, a tick that lay at sample 48000 now lies at 96000, and without this step the song
	// would jump.
	RenderLocker locker(engine->RendererLock());
	if (RTSongRenderer* player = Player(engine); locker.IsLocked() && player != nullptr)
		player->UpdateSamplePositions();
}

void UITransportInspector::_RangeChanged()
{
	int32 start = 0, end = 0;
	const bool usable = RegionUsable(&start, &end);
	_SetButtonEnabled(kPlaySelectionButton, usable);
	// Play Selection cannot stay on without a region, so the switch and the button's value are
	// cleared together. A region that is merely moved keeps both.
	if (!usable) {
		fSelectionOnly.store(false, std::memory_order_relaxed);
		_SetButtonValue(kPlaySelectionButton, 0);
	}
	if (panel.IsOpen())
		panel.Open(panel.Window(), PPoint(0, 0), 25);
}

void UITransportInspector::_PublishFromRoot(const char* event)
{
	// The root context publishes when there is one; otherwise the event goes out from this
	// inspector, so it is sent in either case.
	if (EditorServices* editor = Editor(); editor != nullptr && editor->RootContext() != nullptr)
		editor->RootContext()->PublishEvent(event, nullptr, nullptr, 0, nullptr, false);
	else
		PublishEvent(event, nullptr, nullptr, 0, nullptr, false);
}

void UITransportInspector::SetPlayButtonValue(int32 value)
{
	_SetButtonValue(kPlayButton, value);
}

void UITransportInspector::SetRecordButtonValue(int32 value)
{
	_SetButtonValue(kRecordButton, value);
}

// Safe to call before the buttons are built, when it does nothing. The value is compared under the
// window's hierarchy lock, and a button that already has it is not redrawn.
void UITransportInspector::_SetButtonValue(int32 index, int32 value)
{
	UIButton* button = fButtons[index];
	if (button == nullptr)
		return;
	UIHierarchyLocker locker(button->Window());
	if (button->Value() != value) {
		button->SetValue(value);
		button->Invalidate(false);
	}
}

// Follows the same pattern as _SetButtonValue: a missing button is skipped, and only a real change
// is drawn.
void UITransportInspector::_SetButtonEnabled(int32 index, bool enabled)
{
	UIButton* button = fButtons[index];
	if (button == nullptr)
		return;
	UIHierarchyLocker locker(button->Window());
	if (button->IsEnabled() != enabled) {
		button->SetEnabled(enabled);
		button->Invalidate(false);
	}
}

// Looks the inspector up by name at each call and keeps no pointer, so callers must expect null
// when none is found or the name belongs to another type.
UITransportInspector* TransportInspector()
{
	return dynamic_cast<UITransportInspector*>(Context::FindByName(kTransportInspectorName));
}
