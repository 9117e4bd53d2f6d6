// The recent files panel.
#include "RecentFilesPanel.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "app/controls/LiveControls.h"
#include "app/panels/UIInspector.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr float kRowWidth = 300;
constexpr float kRowHeight = 50;
constexpr int32 kMostReadRecents = 256;

// The inspector that owns the entries its rows point to.
class RecentFilesInspector : public UIInspector {
public:
	RecentFilesInspector(Context* parent) : UIInspector(parent, "recent files", -1) {}
	std::vector<std::unique_ptr<RecentFileEntry>> fEntries;
};

}  // namespace

bool RecentFilesPanel::CompareByDate(const RecentFileEntry* a, const RecentFileEntry* b)
{
	return a->date > b->date;
}

void RecentFilesPanel::RowTexts(const RecentFileEntry* entry, char* label, size_t labelSize,
	char* second, size_t secondSize)
{
	if (entry->info2[0] != '\0')
		snprintf(label, labelSize, "%s  (%s)", entry->info, entry->info2);
	else
		snprintf(label, labelSize, "%s", entry->info);
	const time_t seconds = (time_t)entry->date;
	struct tm local = {};
	(void)localtime_r(&seconds, &local);
	const int length = snprintf(second, secondSize, "Last opened %04d-%02d-%02d %02d:%02d:%02d",
		local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
		local.tm_sec);
	if (entry->info3[0] != '\0' && length > 0 && (size_t)length < secondSize)
		snprintf(second + length, secondSize - (size_t)length, "\n%s", entry->info3);
}

UIInspector* RecentFilesPanel::Build(Context* parent, UIWindow* window, PPoint position,
	const PMessage* list, int32 maximumRows, const char* title, const PMessage* result)
{
	RecentFilesInspector* inspector = new RecentFilesInspector(parent);
	inspector->SetTitle(title);
	inspector->SetWholeWindowLayer(true);
	inspector->SetKeepsClearOfPanels(false);
	inspector->SetHandler(OnClosed);

	// The list may come from a settings file: only so many entries are read.
	const char* info = nullptr;
	for (int32 i = 0;
		 list != nullptr && i < kMostReadRecents && list->FindString("info", &info, i) == P_OK;
		 i++) {
		auto entry = std::make_unique<RecentFileEntry>();
		*entry = RecentFileEntry{};
		int64 date = 0;
		if (list->FindInt64("date", &date, i) == P_OK)
			entry->date = date;
		StrCopy(entry->info, info);
		const char* text = nullptr;
		if (list->FindString("path", &text, i) == P_OK)
			StrCopy(entry->path, text);
		if (list->FindString("info2", &text, i) == P_OK)
			StrCopy(entry->info2, text);
		if (list->FindString("info3", &text, i) == P_OK)
			StrCopy(entry->info3, text);
		inspector->fEntries.push_back(std::move(entry));
	}
	std::stable_sort(inspector->fEntries.begin(), inspector->fEntries.end(),
		[](const std::unique_ptr<RecentFileEntry>& a, const std::unique_ptr<RecentFileEntry>& b) {
			return CompareByDate(a.get(), b.get());
		});

	UIElement* rows = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	char label[kRecentInfoSize + kRecentPathSize + 8];
	char second[kRecentPathSize + 64];
	const size_t shown = std::min(inspector->fEntries.size(), (size_t)std::max(0, maximumRows));
	for (size_t i = 0; i < shown; i++) {
		RecentFileEntry* entry = inspector->fEntries[i].get();
		RowTexts(entry, label, sizeof(label), second, sizeof(second));
		PMessage message(kRecentItem);
		message.AddPointer("recent_item", entry);
		message.SetCallback(OnItem, inspector);
		UIButton* row = new UIButton(PRect(0, 0, kRowWidth, kRowHeight), "", label, &message);
		// Shown first: only a button that shows its second text makes the text object for it.
		row->SetShowSecondText(true);
		row->SetSecondText(second);
		row->SetAlignment(0x121);
		row->SetStyle(row->Style() | kButtonHover);
		row->SetColor(0x10000000);
		// Opaque: a quarter-black name and path over the see-through green panel could not be
		// read.
		row->SetLabelColors(0xFF000000, 0xFF000000);
		row->SetSizing(kRowWidth, kRowWidth, kRowHeight, kRowHeight, UI_SIZE_FIXED, 0);
		// The row keeps its size: the label's own would shrink it to the name's one line.
		row->SetFlags(row->Flags() & ~(uint32)(0x40000 | 0x80000));
		rows->AddChild(row);
	}
	if (shown == 0)
		rows->AddChild(new UIString("None", nullptr, 0x00DEAA00));
	inspector->AddPage(nullptr, kPageActions, nullptr, nullptr, rows);
	if (result != nullptr)
		*inspector->ResultMessage() = *result;
	inspector->panel.Open(window, position, 0);
	return inspector;
}

bool RecentFilesPanel::OnItem(void* cookie, PMessage* message)
{
	if (message == nullptr || message->what != kRecentItem)
		return false;
	// A second click queued before the first closed the panel finds it gone.
	if (cookie == nullptr || !IsLiveControl(cookie))
		return true;
	UIInspector* inspector = static_cast<UIInspector*>(cookie);
	void* item = nullptr;
	if (message->FindPointer("recent_item", &item) != P_OK)
		return true;
	const RecentFileEntry* entry = static_cast<const RecentFileEntry*>(item);
	UIWindow* window = inspector->panel.Window();
	if (entry != nullptr && window != nullptr) {
		PMessage* result = inspector->ResultMessage();
		result->AddString("path", entry->path);
		(void)window->PostMessage(result);
	}
	// Deletes the inspector before it returns: nothing of it is used afterwards.
	inspector->panel.Close();
	return true;
}

bool RecentFilesPanel::OnClosed(void* context, PMessage* message)
{
	if (message == nullptr || message->what != kInspectorClosed)
		return false;
	delete static_cast<UIInspector*>(context);
	return true;
}
