// The chord controller's inversion menu: numbered inversions, named voicings, the chord's own
// formula, and the edit box in which the user types a new formula.
#include "UIChordController.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// The formula text and the formula itself: 127 characters and the NUL.
constexpr size_t kFormulaSize = 128;
constexpr float kMinimumBoxWidth = 120;
constexpr int32 kMostNumberedNotes = 9;
constexpr const char* kOrdinals[6] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};

struct Voicing {
	int32 notes;
	const char* label;
	const char* formula;
};

constexpr Voicing kVoicings[] = {
	{3, "Middle Note Transposed Down [0;-1;0]", "0;-1;0"},
	{3, "Middle Note Transposed Up [0;1;0]", "0;1;0"},
	{4, "Middle Notes Transposed Down/Up [0;-1;1;0]", "0;-1;1;0"},
	{4, "Middle Notes Transposed Up/Down [0;+1;-1;0]", "0;1;-1;0"},
};

// "First [1;0;0]": the lowest k of n notes raised by an octave; "Error" for ten notes or more.
std::string NumberedLabel(int32 k, int32 n)
{
	if (n > kMostNumberedNotes)
		return "Error";
	std::string label = std::string(kOrdinals[k - 1]) + " [";
	for (int32 i = 0; i < n; i++) {
		if (i > 0)
			label += ';';
		label += i < k ? '1' : '0';
	}
	return label + "]";
}

PMenuItem* AddEntry(PMenu* menu, PMessage* entry, const char* label, int32 inversion,
	const char* formula)
{
	entry->ReplaceInt32("inversion", inversion);
	if (formula != nullptr)
		entry->ReplaceString("inversionstr", formula);
	else
		entry->RemoveName("inversionstr");
	PMenuItem* item = new PMenuItem(label, entry);
	menu->AddItem(item);
	return item;
}

}  // namespace

void UIChordController::_RebuildInversionMenu()
{
	PMenu* menu = fInversionField->Menu();
	menu->RemoveAllItems();
	PMessage entry(fChangeCode);
	entry.AddPointer("chordcontroller", this);
	if (fChord == nullptr) {
		AddEntry(menu, &entry, "None", 0, nullptr);
		AddEntry(menu, &entry, "First [1;0;0]", 1, nullptr);
		AddEntry(menu, &entry, "Second [1;1;0]", 2, nullptr);
		menu->AddSeparator();
		AddEntry(menu, &entry, "Enter Formula [t1;t2;t3]", -1, nullptr);
		return;
	}

	char text[kFormulaSize];
	fChord->GetInversionText(text, sizeof(text));
	const size_t length = strlen(text);
	const int32 notes = fChord->GetNoteCount();
	std::string label;
	bool matched = false;
	auto match = [&](PMenuItem* item, const char* shown) {
		item->SetMarked(true);
		label = shown;
		matched = true;
	};

	PMenuItem* none = AddEntry(menu, &entry, "None", 0, nullptr);
	if (length == 0)
		match(none, "None");
	for (int32 k = 1; k <= 6 && notes > k; k++) {
		const std::string numbered = NumberedLabel(k, notes);
		PMenuItem* item = AddEntry(menu, &entry, numbered.c_str(), k, nullptr);
		const size_t bracket = numbered.find('[');
		if (length > 0 && bracket != std::string::npos
			&& numbered.compare(bracket + 1, length, text) == 0)
			match(item, numbered.c_str());
	}
	for (const Voicing& voicing : kVoicings) {
		if (voicing.notes != notes)
			continue;
		PMenuItem* item = AddEntry(menu, &entry, voicing.label, -1, voicing.formula);
		if (strcmp(text, voicing.formula) == 0)
			match(item, voicing.formula);
	}
	if (!matched)
		match(AddEntry(menu, &entry, text, -1, nullptr), text);
	menu->AddSeparator();
	AddEntry(menu, &entry, "Enter Formula [t1;t2;t3...]", -1, nullptr);
	fInversionField->SetLabel(label.c_str());
}

void UIChordController::OnInversionChosen(UIMenuField* field, PMenuItem* chosen)
{
	UIChordController* self = (UIChordController*)field->UserData();
	if (self == nullptr || chosen == nullptr || chosen->Message() == nullptr)
		return;
	const int32 inversion = chosen->Message()->GetInt32("inversion");
	// The entry may be gone once the edit box has run: its label is kept first.
	const std::string label = chosen->Label();
	char formula[kFormulaSize] = {};
	if (inversion < 0) {
		const char* given = chosen->Message()->GetString("inversionstr");
		if (given != nullptr)
			StrCopy(formula, given);
		else {
			UIWindow* window = self->Window();
			if (window == nullptr)
				return;
			// Deleted while the box was open: the handler touches nothing of it.
			if (!self->_EditFormula(window, formula, sizeof(formula)) || formula[0] == '\0')
				return;
		}
	}
	self->fInversionField->SetLabel(label.c_str());
	PMessage message(self->fChangeCode);
	message.AddPointer("chordcontroller", self);
	message.AddInt32("inversion", inversion);
	if (inversion < 0)
		message.AddString("inversionstr", formula);
	self->_PostChange(&message, self->fInversionField);
}

bool UIChordController::_EditFormula(UIWindow* window, char* formula, size_t formulaSize)
{
	PRect area = fInversionField->Frame();
	if (area.Width() < kMinimumBoxWidth)
		area.right = area.left + kMinimumBoxWidth;
	PRect box = area;
	box.InsetBy(2, 2);
	area.InsetBy(-1, -1);
	InvalidateRect(area, UIInvalidate::kDeferred);

	// The box starts with the chord's formula, or one 0 per note.
	char text[kFormulaSize] = {};
	fChord->GetInversionText(text, sizeof(text));
	if (text[0] == '\0') {
		for (int32 i = 0; i < fChord->GetNoteCount() && strlen(text) + 3 < sizeof(text); i++)
			StrAppend(text, i == 0 ? "0" : ";0");
	}
	EditBoxRequest* request = new EditBoxRequest(box, text, (int32)sizeof(text), kEditBoxFieldFlags,
		nullptr, nullptr, this);
	request->SetHost(EditBoxHostOf(window));
	fEditRequest = request;
	AllowHelp(window, false);
	fEditing = true;
	formula[0] = '\0';

	const std::shared_ptr<UIControlGuard::State> life = fGuard.Shared();
	int32 result;
	{
		UIControlGuard::Busy busy(life);
		// The window works on while the box runs; it may refresh or delete the controller.
		window->Unlock();
		result = OpenEditBox(request);
	}
	// Taken again outside the busy mark: a deletion under way finishes first, and the lock then
	// tells for sure whether the controller is still there.
	const bool locked = window->Lock();
	if (!locked || UIControlGuard::IsDestroyed(life)) {
		if (locked)
			AllowHelp(window, true);
		return false;
	}
	fEditRequest = nullptr;
	if (result == 0 && fEditing && text[0] != '\0')
		StrCopy(formula, text, formulaSize);
	fEditing = false;
	AllowHelp(window, true);
	InvalidateRect(area, UIInvalidate::kDeferred);
	window->UpdateNow();
	return true;
}
