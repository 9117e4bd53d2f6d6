// What the list tests share: variations made of parameters of chosen kinds, and the list's rows
// and panels written out as text.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/UISliderControl.h"
#include "app/inspectors/ParameterLists.h"
#include "app/inspectors/UIFunctionDisplay.h"
#include "framework/PMenu.h"
#include "phrases/Modificator.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIStringItem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"

namespace inspectortest {

// Builds variations from short parameter specs and turns a filled list back into strings, so that
// a test can compare a whole list with literal text. DescribeList walks the rows, PanelOf finds
// the panel inside a row, and DescribeControl describes each child of that panel, calling itself
// for nested rows. The expected strings in the tests depend on this exact wording and spacing.
struct ParamSpec {
	int32 kind;
	uint32 flags;
	uint32 style = 0;
	float value = 0;
	const char* label = "Value";
};

// A variation of that name with one parameter per entry (range 0 to 10).
inline Modificator* NewVariation(const char* name, std::initializer_list<ParamSpec> params)
{
	auto* variation = new Modificator;
	variation->SetName(name);
	int32 i = 0;
	for (const ParamSpec& given : params) {
		// Zeroed first, so the fields not set below hold zero instead of leftovers.
		ModificatorParam param = {};
		strcpy(param.fLabel, given.label);
		strcpy(param.fFormat, "%.1f");
		param.fKind = given.kind;
		param.fFlags = given.flags;
		param.fStyle = given.style;
		param.fMaximum = 10;
		param.fRangeLow2 = 4;
		param.fRangeHigh2 = 16;
		variation->SetParamDefinition(i, param);
		// The count rises before the constant is written, so the index passed next is already
		// below fCount: the first entry makes it 1 and then writes parameter 0.
		variation->fCount = ++i;
		variation->SetParamConstant(i - 1, given.value);
	}
	return variation;
}

inline UIParameterPanel* PanelOf(UIListItem* row)
{
	// Null for a null row, a row without content, empty content, or a first child of another
	// class.
	UIElement* content = row != nullptr ? row->ContentElement() : nullptr;
	return content != nullptr && content->CountChildren() > 0
		? dynamic_cast<UIParameterPanel*>(content->ChildAt(0))
		: nullptr;
}

// The first element of that class in the subtree, parents first.
template <typename T>
T* FindFirst(UIElement* element)
{
	// A cast of null yields null and the loop checks the element again, so a null element just
	// finds nothing.
	if (auto* found = dynamic_cast<T*>(element))
		return found;
	for (int32 i = 0; element != nullptr && i < element->CountChildren(); i++) {
		if (T* found = FindFirst<T>(element->ChildAt(i)))
			return found;
	}
	return nullptr;
}

inline std::string DescribeControl(UIElement* element)
{
	char text[64];
	if (auto* slider = dynamic_cast<UISliderControl*>(element)) {
		float minWidth, maxWidth;
		slider->GetDeclaredSizing(&minWidth, &maxWidth, nullptr, nullptr);
		// A fixed width comes from the declaration; a flexible one has to be read from the current
		// frame.
		const float width = minWidth == maxWidth ? minWidth : slider->Frame().Width();
		snprintf(text, sizeof(text), "slider%d%s", (int)width, slider->IsEnabled() ? "" : " off");
		return text;
	}
	if (dynamic_cast<UIFunctionDisplay*>(element) != nullptr)
		return "function";
	if (auto* field = dynamic_cast<UIMenuField*>(element))
		return std::string("choice ") + field->Label() + (field->IsEnabled() ? "" : " off");
	if (auto* box = dynamic_cast<UICheckBox*>(element))
		return std::string(box->Value() != 0 ? "check on" : "check")
			+ (box->IsEnabled() ? "" : " off");
	// Only two message codes count as "show"; a button with any other code reads "mode". The value
	// follows, as in "show1".
	if (auto* button = dynamic_cast<UIButton*>(element)) {
		snprintf(text, sizeof(text), "%s%d",
			button->Message()->what == (uint32)FourCC('m', 'c', 'S', '!')
					|| button->Message()->what == (uint32)FourCC('p', 'c', 'S', '!')
				? "show"
				: "mode",
			(int)button->Value());
		return text;
	}
	float minWidth, maxWidth, minHeight, maxHeight;
	element->GetDeclaredSizing(&minWidth, &maxWidth, &minHeight, &maxHeight);
	// Childless elements are told apart by height: exactly 2 is a separator, the rest are spacers
	// with their minimum width, as in "spacer40".
	if (element->CountChildren() == 0) {
		if (minHeight == 2 && maxHeight == 2)
			return "_";
		snprintf(text, sizeof(text), "spacer%d", (int)minWidth);
		return text;
	}
	std::string row = "row(";
	for (int32 i = 0; i < element->CountChildren(); i++)
		row += (i > 0 ? " " : "") + DescribeControl(element->ChildAt(i));
	return row + ")";
}

// Every row: its level in dashes and its text, or its panel's children.
inline std::vector<std::string> DescribeList(UIList* list)
{
	std::vector<std::string> rows;
	for (int32 i = 0; i < list->CountItems(); i++) {
		UIListItem* row = list->ItemAt(i);
		// Level 0 gives no dash, level 1 gives one.
		std::string text(row->Level(), '-');
		if (auto* name = dynamic_cast<UIStringItem*>(row)) {
			text.append(name->Text());
			if (row->IsSelected())
				text.append(" *");
		} else if (UIParameterPanel* panel = PanelOf(row)) {
			text.append("[");
			for (int32 c = 0; c < panel->CountChildren(); c++) {
				if (c > 0)
					text.append(" ");
				text.append(DescribeControl(panel->ChildAt(c)));
			}
			text.append("]");
		}
		// A row with neither a name nor a panel still adds an entry, just its dashes, so indexes
		// match the list's.
		rows.push_back(text);
	}
	return rows;
}

}  // namespace inspectortest
