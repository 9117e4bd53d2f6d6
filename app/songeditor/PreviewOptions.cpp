// The "Preview" field: phrase and note previews switched on and off as a whole and per action.
#include "app/edits/EditorServices.h"
#include "framework/PMenu.h"
#include "ui/controls/UIMenuField.h"

#include "SongEditorWindow.h"

namespace {

// These keys name the stored settings: the first holds 0 or 1, the other two hold bit masks. Both
// functions below go through them, so the menu shows at creation what a later choice changes.
constexpr const char* kEnableKey = "enablepreview";
constexpr const char* kPhraseKey = "phrasepreview";
constexpr const char* kNoteKey = "notepreview";
constexpr const char* kDisableText = "Disable Phrase And Note Preview";
constexpr const char* kEnableText = "Enable Phrase And Note Preview";

// The fields decide the kind of entry: a null key makes a separator, a key with bit 0 is the
// on/off entry, and a key with a bit is one option in that key's mask. The two masks reuse the
// same bits, so 0x4 means replacing for phrases but creation for notes.
struct PreviewEntry {
	const char* label;
	const char* key;
	int32 bit;
};

// By position in the menu; the separators have no label.
const PreviewEntry kEntries[] = {
	{nullptr, kEnableKey, 0},
	{nullptr, nullptr, 0},
	{"Preview Phrase For Selection", kPhraseKey, 0x1},
	{"Preview Phrase For Creation", kPhraseKey, 0x2},
	{"Preview Phrase For Replacing", kPhraseKey, 0x4},
	{"Preview Phrase For Moving/Transposing", kPhraseKey, 0x8},
	{nullptr, nullptr, 0},
	{"Preview Notes For Selection", kNoteKey, 0x1},
	{"Preview Notes For Rubberbox Selection", kNoteKey, 0x2},
	{"Preview Notes For Creation", kNoteKey, 0x4},
	{"Preview Notes For Moving/Transposing", kNoteKey, 0x8},
};
// The bound for menu positions. Every row of the table becomes one menu item, separators included,
// so an item's index in the menu is also its index in the table.
constexpr int32 kEntryCount = (int32)(sizeof(kEntries) / sizeof(kEntries[0]));

int32 Setting(const char* key, int32 fallback)
{
	return Editor() != nullptr ? Editor()->IntSetting(key, fallback) : fallback;
}

// 255 has all four option bits set, so each option starts out marked until a choice is stored.
int32 Default(const char* key)
{
	return key == kEnableKey ? 1 : 255;
}

}  // namespace

namespace SongEditor {

UIMenuField* MakePreviewField()
{
	const bool enabled = Setting(kEnableKey, 1) != 0;
	UIMenuField* field = new UIMenuField(PRect(0, 0, 0, 0), "", nullptr, enabled ? "On" : "Off", -1,
		nullptr, 0x30000, UpdatePreviewMenu);
	PMenu* menu = field->Menu();
	for (const PreviewEntry& entry : kEntries) {
		if (entry.key == nullptr) {
			menu->AddSeparator();
			continue;
		}
		// The on/off entry names the action it offers, the opposite of the field's own "On" or
		// "Off".
		const char* label =
			entry.label != nullptr ? entry.label : (enabled ? kDisableText : kEnableText);
		PMenuItem* item = new PMenuItem(label, nullptr, 0, 4);
		if (entry.bit != 0)
			item->SetMarked((Setting(entry.key, Default(entry.key)) & entry.bit) != 0);
		menu->AddItem(item);
	}
	field->SetSizing(44, 44, 10, 50, UI_SIZE_FIXED, 0);
	field->SetHelpText(
		"Specify phrase and note preview options.\nTo hear audio feedback when working with\n"
		"phrases and notes enable the individual\noptions in this menu. It is possible to\n"
		"enable/disable preview temporarily by\npressing 'P'");
	return field;
}

void UpdatePreviewMenu(UIMenuField* field, PMenuItem* item)
{
	EditorServices* editor = Editor();
	if (field == nullptr || item == nullptr || editor == nullptr)
		return;
	const int32 index = field->Menu()->IndexOf(item);
	if (index < 0 || index >= kEntryCount || kEntries[index].key == nullptr)
		return;
	const PreviewEntry& entry = kEntries[index];
	if (entry.bit == 0) {
		// The value flips between 1 and 0, and both labels are then set from the new value.
		const int32 value = Setting(kEnableKey, 1) ^ 1;
		editor->SetIntSetting(kEnableKey, value);
		item->SetLabel(value != 0 ? kDisableText : kEnableText);
		field->SetLabel(value != 0 ? "On" : "Off");
		return;
	}
	// Only the entry's own bit changes; the upper bits stay as they are.
	const int32 mask = Setting(entry.key, Default(entry.key)) ^ entry.bit;
	// Starting from 255, choosing the entry with bit 0x4 stores 251 and clears its mark; choosing
	// it again brings back 255.
	editor->SetIntSetting(entry.key, mask);
	item->SetMarked((mask & entry.bit) != 0);
}

}  // namespace SongEditor
