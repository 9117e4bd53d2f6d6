// The timeline inspector, the context "Timeline": the two time display formats that every
// position of the program is shown in, the timeline region, and the panel that edits both with
// the timeline position and offers the commands that change the song's length there.
#pragma once

#include <atomic>

#include "app/edits/SongEvents.h"
#include "app/panels/UIInspector.h"
#include "framework/PPoint.h"

class PMenuItem;
class PMessage;
class UIElement;
class UIMenuField;
class UIMenuSelector;
class UITextControl;
class UIWindow;

constexpr const char* kTimelineInspectorName = "Timeline";
// The actions page's structure commands.
constexpr uint32 kTimelineRemoveRegion = FourCC('D', 'e', 'l', '!');
constexpr uint32 kTimelineDivideAtRegion = FourCC('D', 'i', 'v', 'R');
constexpr uint32 kTimelineDivide = FourCC('D', 'i', 'v', 'i');
constexpr uint32 kTimelineInsertBeat = FourCC('I', 'n', 's', '1');
constexpr uint32 kTimelineInsertMeasure = FourCC('I', 'n', 's', 'M');
constexpr uint32 kTimelineInsertBeats = FourCC('I', 'n', 's', 'X');

// Messages and events on the editor window's looper thread (events at once on the publishing
// thread); the formats and the region are read from any thread.
class UITimelineInspector : public UIInspector {
public:
	// The properties page's controls, to the timeline inspector: the region's check box
	// (int32 "state") and the four time fields (bool "enterpressed"); and the refresh it posts
	// to itself on an event that comes while its panel is open.
	static constexpr uint32 kEnableRegion = FourCC('E', 'n', 'R', 'a');
	static constexpr uint32 kRegionStartTyped = FourCC('R', 'a', 'n', '1');
	static constexpr uint32 kRegionStopTyped = FourCC('R', 'a', 'n', '2');
	static constexpr uint32 kPrimaryTimeTyped = FourCC('T', 'i', 'm', '1');
	static constexpr uint32 kSecondaryTimeTyped = FourCC('T', 'i', 'm', '2');
	static constexpr uint32 kRefreshPages = FourCC('R', 'f', 's', 'h');

	explicit UITimelineInspector(Context* parent);
	// Stores the formats into its state.
	~UITimelineInspector() override;

	bool MessageReceived(PMessage* message) override;

	// The formats: primary 0 to 4, secondary 5 to 12.
	int32 PrimaryFormat() const { return fPrimary.load(std::memory_order_relaxed); }
	int32 SecondaryFormat() const { return fSecondary.load(std::memory_order_relaxed); }
	void SetPrimaryFormat(int32 format) { fPrimary.store(format, std::memory_order_relaxed); }
	void SetSecondaryFormat(int32 format) { fSecondary.store(format, std::memory_order_relaxed); }

	// The region: usable when enabled and start < end. Setting it publishes nothing.
	bool IsRegionEnabled() const { return fRegionEnabled.load(std::memory_order_relaxed); }
	int32 RegionStart() const { return fRegionStart.load(std::memory_order_relaxed); }
	int32 RegionEnd() const { return fRegionEnd.load(std::memory_order_relaxed); }
	bool IsRegionUsable() const { return IsRegionEnabled() && RegionStart() < RegionEnd(); }
	void SetRegion(bool enabled, int32 start, int32 end);
	// Publishes "TimelineRangeChanged" (not to itself).
	void PublishRangeChanged();

	// Builds the properties and the actions page anew, in an open panel under its window's
	// hierarchy lock with the window's updates held back. The events the inspector hears do so
	// later, on the window's looper, and fit the open panel to the pages.
	void RefreshPages();
	UIElement* PropertiesPage() const { return fProperties; }
	UIElement* ActionsPage() const { return fActions; }
	// The "Insert" command's beat count: the selector's while the page shows one.
	int32 InsertBeatsCount() const;

	// The four fields of the page shown; null while the panel is closed.
	UITextControl* PrimaryTimeField() const { return _Shown(fPrimaryTime); }
	UITextControl* SecondaryTimeField() const { return _Shown(fSecondaryTime); }
	UITextControl* RegionStartField() const { return _Shown(fStartField); }
	UITextControl* RegionStopField() const { return _Shown(fStopField); }

private:
	UITextControl* _Shown(UITextControl* field) const { return panel.IsOpen() ? field : nullptr; }
	void _BuildPropertiesPage();
	void _BuildActionsPage();
	void _ScheduleRefresh();
	void _TypedRegion(PMessage* message, bool start);
	void _TypedTime(PMessage* message, bool primary);
	// The structure commands of the actions page (TimelineCommands).
	bool _HandleCommand(uint32 what);
	void _Insert(uint32 what);
	// Escape closes the panel as a cancel: the region and the position it opened with return.
	void _RestoreOpeningTimes();

	std::atomic<int32> fPrimary;
	std::atomic<int32> fSecondary;
	std::atomic<bool> fRegionEnabled;
	std::atomic<int32> fRegionStart;
	std::atomic<int32> fRegionEnd;
	std::atomic<bool> fRefreshPending;
	UIElement* fProperties;
	UIElement* fActions;
	UITextControl* fPrimaryTime;
	UITextControl* fSecondaryTime;
	UITextControl* fStartField;
	UITextControl* fStopField;
	UIMenuSelector* fInsertBeats;
	int32 fInsertCount;
	// The times the panel opened with.
	bool fOpenedRegionEnabled = false;
	int32 fOpenedRegionStart = 0;
	int32 fOpenedRegionEnd = 0;
	int32 fOpenedPosition = -1;
};

// The editor's timeline inspector (the context "Timeline"), or null.
UITimelineInspector* TimelineInspector();

// Selection callbacks of every format field (the song editor's and this panel's): the chosen
// entry's index becomes the primary format (index + 5 the secondary), the time displays show
// the position in it, "TimelinePositionChanged" is published from the root context with the
// position, and the song view is repainted when the format changed.
void OnPrimaryTimeFormat(UIMenuField* field, PMenuItem* item);
void OnSecondaryTimeFormat(UIMenuField* field, PMenuItem* item);
// What refreshes the time displays after a format change (the song editor installs it; the
// tick is -1 for the song view's position). Window threads.
typedef void (*TimeDisplaysRefresh)(int32 tick);
void SetTimeDisplaysRefresh(TimeDisplaysRefresh refresh);
// The format fields' menus: a field named "PosMode" listing the primary (or secondary) formats,
// the current one marked.
void FillFormatMenu(UIMenuField* field, bool primary);
