// The timeline inspector: formats, region and its properties page.
#include "UITimelineInspector.h"

#include <atomic>

#include "app/controls/EditorServices.h"
#include "app/songview/SongView.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "InspectedView.h"
#include "TimeFormats.h"

namespace {

constexpr const char* kPrimaryKey = "primarytime";
constexpr const char* kSecondaryKey = "secondarytime";
constexpr uint32 kEnableRegion = FourCC('E', 'n', 'R', 'a');
constexpr uint32 kRegionStartTyped = FourCC('R', 'a', 'n', '1');
constexpr uint32 kRegionStopTyped = FourCC('R', 'a', 'n', '2');
constexpr uint32 kPrimaryTimeTyped = FourCC('T', 'i', 'm', '1');
constexpr uint32 kSecondaryTimeTyped = FourCC('T', 'i', 'm', '2');
constexpr uint32 kRefreshPages = FourCC('R', 'f', 's', 'h');
constexpr uint32 kFieldFlags = 0x4E3;
constexpr float kCaptionWidth = 110;
constexpr const char* kHelpText =
	"Edit timeline and region properties.\nWhen ticks are displayed, there are 256 ticks in one "
	"beat (quarter note).\n\nSelect a region by dragging on the timeline, hold down Shift to "
	"ignore the\nsnap setting during selection. Drag the selection beginning or end to modify "
	"it.\nZoom the timeline by Ctrl-drag.";

std::atomic<TimeDisplaysRefresh> sRefresh{nullptr};

int32 TimelinePosition()
{
	SongView* view = InspectedSongView();
	return view != nullptr ? view->TimelinePosition() : 0;
}

void Size(UIElement* element, float maxHeight)
{
	element->SetSizing(10, 330, 10, maxHeight, UI_SIZE_FIXED, 0);
}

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

UITimelineInspector::UITimelineInspector(Context* parent) :
	Context(parent, kTimelineInspectorName, false),
	fPrimary(GetInt32(kPrimaryKey, kDefaultPrimaryTimeFormat)),
	fSecondary(GetInt32(kSecondaryKey, kDefaultSecondaryTimeFormat)),
	fRegionEnabled(false),
	fRegionStart(0),
	fRegionEnd(0),
	fRefreshPending(false),
	fPrimaryTime(nullptr),
	fSecondaryTime(nullptr),
	fStartField(nullptr),
	fStopField(nullptr)
{
	SubscribeEvent(kTimelineRangeChanged, nullptr, nullptr);
	SubscribeEvent("SongStructureChanged", nullptr, nullptr);
	SubscribeEvent(kTimelinePositionChanged, nullptr, nullptr);
	RegisterEvent(kTimelinePositionChanged);
	RegisterEvent(kTimelineRangeChanged);
}

UITimelineInspector::~UITimelineInspector()
{
	SetInt32(kPrimaryKey, PrimaryFormat());
	SetInt32(kSecondaryKey, SecondaryFormat());
	UnregisterEvent(kTimelinePositionChanged);
	UnregisterEvent(kTimelineRangeChanged);
}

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
			return Context::MessageReceived(message);
		case kRefreshPages:
			fRefreshPending.store(false);
			RefreshPages();
			return true;
		case kInspectorOpen: {
			PPoint point;
			UIWindow* window = nullptr;
			(void)message->FindPoint("pos", &point);
			(void)message->FindPointer("window", (void**)&window);
			if (!fPanel.IsOpen())
				_Open(window, point);
			return true;
		}
		case kInspectorClose:
			fPanel.Close();
			return true;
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
			return Context::MessageReceived(message);
	}
}

void UITimelineInspector::_Open(UIWindow* window, PPoint point)
{
	(void)fPanel.Open(window, point, "Timeline", _BuildPropertiesPage(), this);
}

void UITimelineInspector::_ScheduleRefresh()
{
	// Not at once: the event may come from a control of the page itself (a format field's
	// choice), which the rebuild would delete under its own press.
	UIWindow* window = fPanel.Window();
	if (!fPanel.IsOpen() || window == nullptr || fRefreshPending.exchange(true))
		return;
	PMessage refresh(kRefreshPages);
	if (window->PostMessageTo(&refresh, this) != P_OK)
		fRefreshPending.store(false);
}

void UITimelineInspector::RefreshPages()
{
	if (!fPanel.IsOpen())
		return;
	fPanel.ReplacePage(_BuildPropertiesPage());
}

UIElement* UITimelineInspector::_BuildPropertiesPage()
{
	const int32 position = TimelinePosition();
	UIElement* page = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	page->SetTarget(this);
	UIMenuField* primary = FormatField("Primary Format:", "Timebase", true);
	fPrimaryTime = TimeField("Primary Time:", kPrimaryTimeTyped, position, PrimaryFormat());
	UIMenuField* secondary = FormatField("Secondary Format:", "Time", false);
	fSecondaryTime = TimeField("Secondary Time:", kSecondaryTimeTyped, position, SecondaryFormat());
	UICheckBox* region = new UICheckBox("Region Enabled", kEnableRegion);
	region->SetValue(IsRegionEnabled() ? 1 : 0);
	region->SetSizing(10, 330, 10, 50, UI_SIZE_FIXED, 0);
	region->SetHelpText("Enable region on the timeline");
	fStartField = TimeField("Region Start:", kRegionStartTyped, RegionStart(), PrimaryFormat());
	fStopField = TimeField("Region Stop:", kRegionStopTyped, RegionEnd(), PrimaryFormat());
	page->AddChildren(primary, fPrimaryTime, secondary, fSecondaryTime, region, fStartField,
		fStopField);
	page->SetHelpText(kHelpText);
	return page;
}

void UITimelineInspector::_TypedRegion(PMessage* message, bool start)
{
	bool enter = false;
	if (message->FindBool("enterpressed", &enter) != P_OK || !enter)
		return;
	UITextControl* field = start ? RegionStartField() : RegionStopField();
	if (field == nullptr)
		return;
	const int32 tick = ParseTimecode(field->Text(), PrimaryFormat());
	if (start)
		fRegionStart.store(tick, std::memory_order_relaxed);
	else
		fRegionEnd.store(tick, std::memory_order_relaxed);
	// A region typed inside out is switched off rather than refused.
	if (RegionStart() >= RegionEnd())
		fRegionEnabled.store(false, std::memory_order_relaxed);
	PublishRangeChanged();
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
	view->SetTimelinePosition(ParseTimecode(field->Text(),
								  primary ? PrimaryFormat() : SecondaryFormat()),
		false, false);
}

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

void SetTimeDisplaysRefresh(TimeDisplaysRefresh refresh)
{
	sRefresh.store(refresh);
}

void FillFormatMenu(UIMenuField* field, bool primary)
{
	if (field == nullptr)
		return;
	PMenu* menu = field->Menu();
	menu->RemoveAllItems();
	const int32 first = primary ? 0 : kFirstSecondaryTimeFormat;
	const int32 end = primary ? kFirstSecondaryTimeFormat : kTimeFormatCount;
	UITimelineInspector* timeline = TimelineInspector();
	const int32 current = timeline != nullptr
		? (primary ? timeline->PrimaryFormat() : timeline->SecondaryFormat())
		: (primary ? kDefaultPrimaryTimeFormat : kDefaultSecondaryTimeFormat);
	for (int32 format = first; format < end; format++) {
		PMenuItem* item = new PMenuItem(TimecodeFormatName(format), nullptr, 0, 4);
		item->SetMarked(format == current);
		menu->AddItem(item);
	}
}
