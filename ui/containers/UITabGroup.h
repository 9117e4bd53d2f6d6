// The tab group: a bar of labelled tabs above a page area. Each tab owns a page; the selected
// tab's page shows, the others are hidden. Tabs are pre-rendered into small images that drawing
// blits and clicks hit-test by their alpha.
#pragma once

#include "framework/PColor.h"
#include "framework/PList.h"
#include "ui/core/UIElement.h"
#include "ui/core/UITheme.h"

class PBitmap;
class PDirectRenderer;
class UITabGroup;

constexpr int32 UI_LAYOUT_TAB_GROUP = 201;

// Style flags.
enum : uint32 {
	UI_TABS_HIDDEN = 0x1,
	UI_TABS_HIDDEN_TOO = 0x2,
	UI_TABS_WRAP = 0x8,
	UI_TABS_EQUAL_WIDTH = 0x10,
};

constexpr uint32 kTabSelected = FourCC('S', 'e', 'l', 'e');
constexpr uint32 kTabDeselected = FourCC('D', 'e', 's', 'e');

typedef void (*TabSelectionCallback)(UITabGroup* group, int32 index);
typedef void (*TabActivationCallback)(UITabGroup* group, int32 index, uint32 code);

struct TabRecord {
	UIElement* content = nullptr;
	char* label = nullptr;
	PDirectRenderer* renderer = nullptr;
	PBitmap* image = nullptr;
	bool imageOwned = false;
	float advance = 0;
	bool customColors = false;
	PColor customFill;
	PColor customText;
	bool pageHidden = false;
	TabActivationCallback activation = nullptr;
	uint32* pixels = nullptr;
};

typedef PDirectRenderer* (*TabRendererBuilder)(UITabGroup* group, const char* label, float* advance,
	float width, float height, bool selected, TabRecord* record);

// Threads: owners on the window's looper thread; MouseDown on the window thread with the looper
// lock; SelectTab and LayoutTabs take the hierarchy lock while the group is in a window.
class UITabGroup : public UIElement {
public:
	static constexpr float kSlant = 11;

	UITabGroup(PRect frame, const char* name, uint32 styleFlags);
	~UITabGroup() override;

	void Draw(PBitmap* bitmap) override;
	void MouseDown(const UIMouseEvent& event) override;
	void Layout(float width, float height, bool invalidate) override;
	void CalcSizeLimits(bool recursive) override;

	void AddTab(const char* label, UIElement* page, int32 index = -1,
		TabActivationCallback activation = nullptr);
	void RemoveTab(int32 index);
	void SetTabLabel(int32 index, const char* label);
	void SetTabContent(int32 index, UIElement* page);
	void SetTabCustomColors(int32 index, PColor fill, PColor text);
	int32 IndexOfTab(const char* label) const;
	int32 IndexOfContent(const char* name) const;
	int32 CountTabs() const { return fTabs.CountItems(); }
	TabRecord* TabAt(int32 index) const { return static_cast<TabRecord*>(fTabs.ItemAt(index)); }

	void SelectTab(int32 index);
	int32 SelectedIndex() const { return fSelected; }
	void SetSelectionCallback(TabSelectionCallback callback) { fSelectionCallback = callback; }
	void SelectionCallback(TabSelectionCallback* callback) const;

	void SetThemeWindow(UIWindow* window) { fThemeWindow = window; }
	UITabGroup* SetBackgroundColor(ColorCode colour);
	void SetTabColor(PColor unselected, PColor selected);
	void SetTextColors(PColor unselected, PColor selected);
	void SetLineColor(PColor colour);
	PColor LineColor() const { return fLineColor; }
	uint32 StyleFlags() const { return fStyle; }
	void SetStyleFlags(uint32 flags);
	void GetColors(PColor* unselectedFill, PColor* selectedFill, PColor* unselectedText,
		PColor* selectedText) const;

	void LayoutTabs(PRect frame);
	float TabHeight() const { return fTabHeight; }
	int32 RowCount() const { return fRowCount; }
	// The tab under the point (window coordinates) by the alpha of its image, -1 for none.
	int32 TabAtPoint(PPoint point) const;

	static PDirectRenderer* BuildTabRenderer(UITabGroup* group, const char* label, float* advance,
		float width, float height, bool selected, TabRecord* record);

private:
	uint32 _Resolve(uint32 code) const;
	static void _FreeImage(TabRecord* tab);
	static void _FreeRecord(TabRecord* tab);
	bool _Hit(int32 index, PPoint point) const;

	PList fTabs;
	uint32 fStyle;
	int32 fSelected;
	float fTabHeight;
	float fLastRowWidth;
	int32 fRowCount;
	ColorCode fBackground;
	TabRendererBuilder fBuilder;
	TabSelectionCallback fSelectionCallback;
	PColor fLineColor;
	PColor fUnselectedFill;
	PColor fSelectedFill;
	PColor fUnselectedText;
	PColor fSelectedText;
	UIWindow* fThemeWindow;
	uint32 fLastThemeBase;
};
