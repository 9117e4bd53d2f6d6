// The timeline inspector: formats, region, its properties page and its actions page of structure
// commands.
#include "UITimelineInspector.h"

#include <atomic>
#include <cstdio>

#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TimelineCommands.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "InspectedView.h"
#include "TimeFormats.h"

namespace {

// Holds the timeline's two time formats and its region, and rebuilds two pages of controls from
// them. An event does not rebuild the pages directly: it posts kRefreshPages to the panel's
// window, and RefreshPages then replaces the controls. Typed values and commands come back through
// MessageReceived, which changes the region, the song or the view's position and publishes what
// listeners need. The region and position noted on opening are put back when the panel is closed
// with the "keys" flag.
constexpr const char* kPrimaryKey = "primarytime";
constexpr const char* kSecondaryKey = "secondarytime";
constexpr uint32 kFieldFlags = 0x4E3;
constexpr float kCaptionWidth = 110;
constexpr float kActionWidth = 240;
constexpr uint32 kLabelColour = 0x00DEAA00;
constexpr int32 kMostInsertedBeats = 1000;
constexpr const char* kHelpText =
	"Edit timeline and region properties.\nWhen ticks are displayed, there are 256 ticks in one "
	"beat (quarter note).\n\nSelect a region by dragging on the timeline, hold down Shift to "
	"ignore the\nsnap setting during selection. Drag the selection beginning or end to modify "
	"it.\nZoom the timeline by Ctrl-drag.";

// A callback that may be unset. ChangeFormat loads it once into a local, so the pointer it tests
// is the pointer it calls.
std::atomic<TimeDisplaysRefresh> sRefresh{nullptr};

// Falls back to 0 without a song view, so the pages can still be built; code that must tell a
// missing view from position 0 asks for the view itself.
int32 TimelinePosition()
{
	SongView* view = InspectedSongView();
	return view != nullptr ? view->TimelinePosition() : 0;
}

void Size(UIElement* element, float maxHeight)
{
	element->SetSizing(10, 330, 10, maxHeight, UI_SIZE_FIXED, 0);
}

// The tick is written in the given format, and _TypedRegion and _TypedTime must parse the text in
// that same format.
UITextControl* TimeField(const char* label, uint32 what, int32 tick, int32 format)
{
	PMessage message(what);
	UITextControl* field =
		new UITextControl(PRect(0, 0, 300, 20), "", label, kCaptionWidth, kFieldFlags, &message);
	char text[kTimecodeTextSize];
	field->SetText(FormatTimecode(text, sizeof(text), tick, format));
	Size(field, 100);
	return field;
}

UIMenuField* FormatField(const char* caption, const char* label, bool primary)
{
	UIMenuField* field = new UIMenuField(PRect(0, 0, 0, 0), "PosMode", caption, label,
		kCaptionWidth, nullptr, 3, primary ? OnPrimaryTimeFormat : OnSecondaryTimeFormat);
	// The menu is filled, and the current format marked in it, before the label is taken from the
	// marked item.
	FillFormatMenu(field, primary);
	field->UpdateLabelFromMarked();
	Size(field, 100);
	field->SetHelpText(primary ? "Set primary timebase\nexpressed in measures, beats and ticks"
							   : "Set secondary timebase.\nThere are several time and timecode "
								 "formats to choose from.");
	return field;
}

// The format change of either callback.
void ChangeFormat(UIMenuField* field, PMenuItem* item, bool primary)
{
	UITimelineInspector* timeline = TimelineInspector();
	if (field == nullptr || item == nullptr || timeline == nullptr)
		return;
	const int32 index = field->Menu()->IndexOf(item);
	if (index < 0)
		return;
	const int32 before = primary ? timeline->PrimaryFormat() : timeline->SecondaryFormat();
	// The secondary menu starts at kFirstSecondaryTimeFormat, so its item 2 means that number plus
	// 2. FillFormatMenu lays the items out in the matching order.
	const int32 format = primary ? index : index + kFirstSecondaryTimeFormat;
	if (primary)
		timeline->SetPrimaryFormat(format);
	else
		timeline->SetSecondaryFormat(format);
	if (TimeDisplaysRefresh refresh = sRefresh.load())
		refresh(-1);
	if (EditorServices* editor = Editor(); editor != nullptr && editor->RootContext() != nullptr)
		editor->RootContext()->PublishEvent(kTimelinePositionChanged, nullptr, nullptr,
			TimelinePosition(), nullptr, false);
	if (format != before) {
		if (SongView* view = InspectedSongView())
			view->Invalidate(false);
	}
}

}  // namespace

// The pages are added empty; their controls appear with the first RefreshPages, when the panel
// opens. The two formats come from the stored state, or from the defaults if none is stored.
UITimelineInspector::UITimelineInspector(Context* parent) :
	UIInspector(parent, kTimelineInspectorName, 1),
	fPrimary(GetInt32(kPrimaryKey, kDefaultPrimaryTimeFormat)),
	fSecondary(GetInt32(kSecondaryKey, kDefaultSecondaryTimeFormat)),
	fRegionEnabled(false),
	fRegionStart(0),
	fRegionEnd(0),
	fRefreshPending(false),
	fProperties(new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0)),
	fActions(new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0)),
	fPrimaryTime(nullptr),
	fSecondaryTime(nullptr),
	fStartField(nullptr),
	fStopField(nullptr),
	fInsertBeats(nullptr),
	fInsertCount(1)
{
	SetTitle("Timeline");
	AddPropertiesPage(fProperties);
	AddActionsPage(fActions);
	AddHelpPage(kHelpText);
	SubscribeEvent(kTimelineRangeChanged, nullptr, nullptr);
	SubscribeEvent(kSongStructureChanged, nullptr, nullptr);
	SubscribeEvent(kTimelinePositionChanged, nullptr, nullptr);
	RegisterEvent(kTimelinePositionChanged);
	RegisterEvent(kTimelineRangeChanged);
}

UITimelineInspector::~UITimelineInspector()
{
	// Saved under the keys the constructor reads, so the formats carry over to the next inspector
	// made with this state.
	SetInt32(kPrimaryKey, PrimaryFormat());
	SetInt32(kSecondaryKey, SecondaryFormat());
	UnregisterEvent(kTimelinePositionChanged);
	UnregisterEvent(kTimelineRangeChanged);
}

// Stores the values without telling anyone; a caller whose listeners must know follows up with
// PublishRangeChanged, as _RestoreOpeningTimes does. It does not check that start lies before end.
void UITimelineInspector::SetRegion(bool enabled, int32 start, int32 end)
{
	fRegionStart.store(start, std::memory_order_relaxed);
	fRegionEnd.store(end, std::memory_order_relaxed);
	fRegionEnabled.store(enabled, std::memory_order_relaxed);
}

void UITimelineInspector::PublishRangeChanged()
{
	PublishEvent(kTimelineRangeChanged, nullptr, nullptr, 0, nullptr, false);
}

bool UITimelineInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case P_CONTEXT_EVENT:
			// Every event this inspector hears refreshes an open panel.
			_ScheduleRefresh();
			return UIInspector::MessageReceived(message);
		case kRefreshPages:
			// Cleared before the rebuild and also for a closed panel: an event that arrives during
			// the rebuild can post the next refresh, and a flag left set would block later ones.
			fRefreshPending.store(false);
			if (panel.IsOpen()) {
				RefreshPages();
				panel.Open(panel.Window(), PPoint(0, 0), 25);
			}
			return true;
		case kInspectorOpen: {
			PPoint point;
			UIWindow* window = nullptr;
			(void)message->FindPoint("pos", &point);
			(void)message->FindPointer("window", (void**)&window);
			// A second open message to an open panel is ignored, so the values noted at the first
			// opening stay the ones to restore.
			if (!panel.IsOpen() && window != nullptr) {
				fOpenedRegionEnabled = IsRegionEnabled();
				fOpenedRegionStart = RegionStart();
				fOpenedRegionEnd = RegionEnd();
				SongView* view = InspectedSongView();
				// -1 records that there was no view, and _RestoreOpeningTimes then leaves the
				// position alone.
				fOpenedPosition = view != nullptr ? view->TimelinePosition() : -1;
				// Built before the panel opens, so that it opens with its controls in place.
				RefreshPages();
				panel.Open(window, point, 25);
			}
			return true;
		}
		case kInspectorClose:
			// The restore runs before the base class handles the close, while the panel still
			// counts as open. A close without "keys" keeps the changes.
			if (panel.IsOpen() && message->GetBool("keys"))
				_RestoreOpeningTimes();
			return UIInspector::MessageReceived(message);
		case kEnableRegion:
			fRegionEnabled.store(message->GetInt32("state") != 0, std::memory_order_relaxed);
			PublishRangeChanged();
			return true;
		case kRegionStartTyped:
		case kRegionStopTyped:
			_TypedRegion(message, message->what == kRegionStartTyped);
			return true;
		case kPrimaryTimeTyped:
		case kSecondaryTimeTyped:
			_TypedTime(message, message->what == kPrimaryTimeTyped);
			return true;
		default:
			// Structure commands are tried first; what _HandleCommand does not know goes on to the
			// base class.
			if (_HandleCommand(message->what))
				return true;
			return UIInspector::MessageReceived(message);
	}
}

void UITimelineInspector::_ScheduleRefresh()
{
	// Not at once: the event may come from a control of the page itself (a format field's
	// choice), which the rebuild would delete under its own press.
	UIWindow* window = panel.Window();
	// The exchange comes last so that the flag is raised only when a message will be posted. Three
	// events before the window handles the first message lead to one refresh, because the second
	// and third find the flag set.
	if (!panel.IsOpen() || window == nullptr || fRefreshPending.exchange(true))
		return;
	PMessage refresh = InspectorMessage(kRefreshPages);
	// With no message on its way nobody would clear the flag, so a failed post takes it back.
	if (window->PostMessage(&refresh) != P_OK)
		fRefreshPending.store(false);
}

void UITimelineInspector::RefreshPages()
{
	UIWindow* window = panel.Window();
	UIHierarchyLocker hierarchy(window);
	// A window whose hierarchy cannot be locked keeps its old pages. Without a window, as may be
	// the case before opening, the pages are built with no lock.
	if (window != nullptr && !hierarchy.IsLocked())
		return;
	// Updates are off while the controls are replaced, so the half-built pages are not painted;
	// RefreshPages has to turn them on again at the end.
	if (window != nullptr)
		window->EnableUpdates(false, false, false);
	_BuildPropertiesPage();
	_BuildActionsPage();
	if (window != nullptr)
		window->EnableUpdates(true, false, true);
}

void UITimelineInspector::_BuildPropertiesPage()
{
	// Read once, so that the primary and secondary fields show the same tick.
	const int32 position = TimelinePosition();
	// This deletes the controls that fPrimaryTime, fSecondaryTime, fStartField and fStopField
	// point to; the four are set anew below, before the method returns.
	fProperties->RemoveAllChildren(true);
	UIMenuField* primary = FormatField("Primary Format:", "Timebase", true);
	fPrimaryTime = TimeField("Primary Time:", kPrimaryTimeTyped, position, PrimaryFormat());
	UIMenuField* secondary = FormatField("Secondary Format:", "Time", false);
	fSecondaryTime = TimeField("Secondary Time:", kSecondaryTimeTyped, position, SecondaryFormat());
	UICheckBox* region = new UICheckBox("Region Enabled", kEnableRegion);
	region->SetValue(IsRegionEnabled() ? 1 : 0);
	region->SetSizing(10, 330, 10, 50, UI_SIZE_FIXED, 0);
	region->SetHelpText("Enable region on the timeline");
	// Both region fields use the primary format, which _TypedRegion relies on when it parses them.
	fStartField = TimeField("Region Start:", kRegionStartTyped, RegionStart(), PrimaryFormat());
	fStopField = TimeField("Region Stop:", kRegionStopTyped, RegionEnd(), PrimaryFormat());
	fProperties->AddChildren(primary, fPrimaryTime, secondary, fSecondaryTime, region, fStartField,
		fStopField);
}

// Reads the live selector if there is one, otherwise the count saved from the last one, which
// starts at 1.
int32 UITimelineInspector::InsertBeatsCount() const
{
	return fInsertBeats != nullptr ? fInsertBeats->IntValue() : fInsertCount;
}

void UITimelineInspector::_BuildActionsPage()
{
	// The count typed into the selector outlives the selector.
	if (fInsertBeats != nullptr)
		fInsertCount = fInsertBeats->IntValue();
	// Reset before the children are deleted, so InsertBeatsCount cannot reach the deleted
	// selector.
	fInsertBeats = nullptr;
	ClearActionButtons();
	fActions->RemoveAllChildren(true);

	char position[kTimecodeTextSize];
	(void)FormatTimecode(position, sizeof(position), TimelinePosition(), PrimaryFormat());
	char text[160];
	// Makes a button without placing it. The add helper below puts one on a line of its own, while
	// "Insert" goes into a row together with its count.
	auto action = [this](const char* label, uint32 what, float width, const char* help) {
		UIButton* button = CreateActionButton(label, what, width);
		button->SetHelpText(help);
		return button;
	};
	auto add = [this, &action](const char* label, uint32 what, const char* help) {
		UIButton* button = action(label, what, kActionWidth, help);
		button->SetFlags(button->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
		fActions->AddChild(button);
	};
	// The two region buttons are left out while there is no usable region, so the page changes its
	// length with the region.
	if (IsRegionUsable()) {
		snprintf(text, sizeof(text),
			"Deletes the selected region on the timeline including phrases.\nThe composition "
			"will be shorter by %d beats.",
			(RegionEnd() - RegionStart()) >> 8);
		add("Remove Region", kTimelineRemoveRegion, text);
		add("Divide Phrases At Region Boundaries", kTimelineDivideAtRegion,
			"Cuts phrases into halves at the boundaries of the selected\nregion on the timeline. "
			"This affects all tracks.");
	}
	const char* oneMore =
		"Insert one beat at the timeline position.\nThe composition will be one beat longer.";
	// The buffer is reused for the labels that follow, and each carries the position as it was
	// when the page was built; a position change triggers a rebuild through its event.
	snprintf(text, sizeof(text), "Insert One Beat At %s", position);
	add(text, kTimelineInsertBeat, oneMore);
	snprintf(text, sizeof(text), "Insert One Measure At %s", position);
	add(text, kTimelineInsertMeasure, oneMore);

	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	UIButton* insert =
		action("Insert", kTimelineInsertBeats, 50, "Insert beats at the timeline position.");
	float minHeight = 10, maxHeight = 20;
	// The button's own height limits are read and passed back, so that only its width is fixed at
	// 50.
	insert->GetSizing(nullptr, nullptr, &minHeight, &maxHeight, nullptr, nullptr);
	insert->SetSizing(50, 50, minHeight, maxHeight, UI_SIZE_FIXED, 0.5f);
	fInsertBeats = new UIMenuSelector("", "", nullptr, 0x8A, nullptr);
	fInsertBeats->SetSizing(60, 60, 10, 50, UI_SIZE_FIXED, 0.5f);
	fInsertBeats->SetUserData(this);
	fInsertBeats->SetIntRange(1, kMostInsertedBeats, 1, false);
	fInsertBeats->SetHelpText("Set length in beats to extend the composition with.");
	// Puts back the count saved at the top of this method, so a refresh does not reset what the
	// user entered.
	fInsertBeats->SetIntValue(fInsertCount);
	snprintf(text, sizeof(text), "Beat(s) At %s", position);
	UIString* beats = new UIString(text, nullptr, kLabelColour);
	beats->SetSizing(10, 160, 10, 50, UI_SIZE_FIXED, 0.5f);
	row->AddChildren(insert, fInsertBeats, beats);
	fActions->AddChild(row);

	snprintf(text, sizeof(text), "Divide Phrases At %s", position);
	add(text, kTimelineDivide,
		"Cuts phrases into halves at the timeline position.\nPlease note that generators are "
		"turned to ordinary phrases.");
	fActions->AddChildren(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, 10, 10, -2, 0),
		AddCloseAfterSelectionOption());
}

// Returns true for a command it knows, even if the edit failed, and false for others so that the
// caller can pass them on. A failed division returns early and leaves the panel open; the other
// paths end in CloseIfOptionSet.
bool UITimelineInspector::_HandleCommand(uint32 what)
{
	SongView* view = InspectedSongView();
	switch (what) {
		case kTimelineRemoveRegion: {
			// The page is refreshed when it hears of its own change.
			ChangeNotice notice(this, true);
			const int32 start = RegionStart(), end = RegionEnd();
			int32 songEnd = 0;
			const bool removed = RemoveTimelineRegion(start, end, &songEnd);
			// Keeps the position inside the shortened song: with a new end of 3072, a position of
			// 4096 moves to 3072, while one of 2048 stays.
			if (removed && view != nullptr && view->TimelinePosition() > songEnd)
				view->SetTimelinePosition(songEnd, false, false);
			// Off, its ticks kept for the next time it is switched on.
			SetRegion(false, start, end);
			break;
		}
		case kTimelineDivideAtRegion: {
			ChangeNotice notice(this, false);
			if (!DividePhrasesAtRegion(RegionStart(), RegionEnd()))
				return true;
			break;
		}
		case kTimelineDivide: {
			ChangeNotice notice(this, false);
			if (!DividePhrasesAt(TimelinePosition()))
				return true;
			break;
		}
		case kTimelineInsertBeat:
		case kTimelineInsertMeasure:
		case kTimelineInsertBeats:
			_Insert(what);
			break;
		default:
			return false;
	}
	CloseIfOptionSet();
	return true;
}

// Maps the command to a kind and passes the selector's count along in each case. The position
// moves to the returned cursor only if the song really got longer.
void UITimelineInspector::_Insert(uint32 what)
{
	const InsertKind kind = what == kTimelineInsertBeat
		? kInsertOneBeat
		: (what == kTimelineInsertMeasure ? kInsertMeasure : kInsertBeats);
	ChangeNotice notice(this, false);
	int32 cursor = 0;
	bool lengthened = false;
	if (!InsertBeatsAt(kind, TimelinePosition(), InsertBeatsCount(), &cursor, &lengthened)
		|| !lengthened)
		return;
	if (SongView* view = InspectedSongView())
		view->SetTimelinePosition(cursor, false, false);
}

void UITimelineInspector::_TypedRegion(PMessage* message, bool start)
{
	bool enter = false;
	// The field also reports without Enter; such messages are ignored, so a half-typed time does
	// not move the region.
	if (message->FindBool("enterpressed", &enter) != P_OK || !enter)
		return;
	UITextControl* field = start ? RegionStartField() : RegionStopField();
	if (field == nullptr)
		return;
	const int32 tick = ParseTimecode(field->Text(), PrimaryFormat());
	// Just one end is replaced; the other keeps its value and is compared with the new one below.
	// Equal ends count as inside out too: start 512 and stop 512 switch the region off.
	if (start)
		fRegionStart.store(tick, std::memory_order_relaxed);
	else
		fRegionEnd.store(tick, std::memory_order_relaxed);
	// A region typed inside out is switched off rather than refused.
	if (RegionStart() >= RegionEnd())
		fRegionEnabled.store(false, std::memory_order_relaxed);
	PublishRangeChanged();
}

void UITimelineInspector::_RestoreOpeningTimes()
{
	// Publishes only if something differs, so a close without changes sends no range event.
	if (IsRegionEnabled() != fOpenedRegionEnabled || RegionStart() != fOpenedRegionStart
		|| RegionEnd() != fOpenedRegionEnd) {
		SetRegion(fOpenedRegionEnabled, fOpenedRegionStart, fOpenedRegionEnd);
		PublishRangeChanged();
	}
	SongView* view = InspectedSongView();
	// A negative position means that no view existed on opening, so there is nothing to go back
	// to.
	if (view != nullptr && fOpenedPosition >= 0 && view->TimelinePosition() != fOpenedPosition)
		view->SetTimelinePosition(fOpenedPosition, false, false);
}

void UITimelineInspector::_TypedTime(PMessage* message, bool primary)
{
	bool enter = false;
	if (message->FindBool("enterpressed", &enter) != P_OK || !enter)
		return;
	UITextControl* field = primary ? PrimaryTimeField() : SecondaryTimeField();
	SongView* view = InspectedSongView();
	if (field == nullptr || view == nullptr)
		return;
	// The text is parsed in the format of the field it came from; the same characters can mean
	// another tick in the other format.
	view->SetTimelinePosition(ParseTimecode(field->Text(),
								  primary ? PrimaryFormat() : SecondaryFormat()),
		false, false);
}

// Looked up by name on each call, so the result is null whenever no such inspector exists, and
// callers have to check it.
UITimelineInspector* TimelineInspector()
{
	return dynamic_cast<UITimelineInspector*>(Context::FindByName(kTimelineInspectorName));
}

void OnPrimaryTimeFormat(UIMenuField* field, PMenuItem* item)
{
	ChangeFormat(field, item, true);
}

void OnSecondaryTimeFormat(UIMenuField* field, PMenuItem* item)
{
	ChangeFormat(field, item, false);
}

// Passing null switches the callback off, since ChangeFormat tests it before calling.
void SetTimeDisplaysRefresh(TimeDisplaysRefresh refresh)
{
	sRefresh.store(refresh);
}

void FillFormatMenu(UIMenuField* field, bool primary)
{
	if (field == nullptr)
		return;
	PMenu* menu = field->Menu();
	// Emptied first, so filling a menu again does not double its items.
	menu->RemoveAllItems();
	// The two menus split the format numbers without overlap: the primary one runs from 0 up to
	// kFirstSecondaryTimeFormat, the secondary one from there up to kTimeFormatCount, both ends
	// exclusive.
	const int32 first = primary ? 0 : kFirstSecondaryTimeFormat;
	const int32 end = primary ? kFirstSecondaryTimeFormat : kTimeFormatCount;
	UITimelineInspector* timeline = TimelineInspector();
	// Without an inspector the defaults are marked, the same ones its constructor falls back to.
	const int32 current = timeline != nullptr
		? (primary ? timeline->PrimaryFormat() : timeline->SecondaryFormat())
		: (primary ? kDefaultPrimaryTimeFormat : kDefaultSecondaryTimeFormat);
	for (int32 format = first; format < end; format++) {
		PMenuItem* item = new PMenuItem(TimecodeFormatName(format), nullptr, 0, 4);
		item->SetMarked(format == current);
		menu->AddItem(item);
	}
}
