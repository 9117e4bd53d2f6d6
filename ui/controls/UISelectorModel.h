// What a value selector shows and steps: an integer or float range, or a list of labelled values.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

enum SelectorKind {
	kSelectorPlainMenu = 0,
	kSelectorIntRange = 1,
	kSelectorFloatRange = 2,
	kSelectorIntItems = 3,
	kSelectorFloatItems = 4
};

class UISelectorModel {
public:
	static constexpr int32 kMaxItems = 128;
	static constexpr size_t kLabelSize = 128;
	static constexpr size_t kFormatSize = 16;

	struct Item {
		char label[kLabelSize];
		char shortLabel[kLabelSize];
		int32 intValue;
		float floatValue;
	};

	UISelectorModel();

	// Ranges (each empties the item list and selects item 0)
	void SetIntRange(int32 minimum, int32 maximum, int32 step, bool showSign);
	// A format other than one floating-point conversion is replaced by "%g".
	void SetFloatRange(float minimum, float maximum, float step, const char* format, bool snap);

	// Items; each returns false when the table is full (the item is then ignored).
	bool AddItem(const char* label, int32 value, const char* shortLabel);
	bool AddIntItem(const char* label, int32 value);
	bool AddFloatItem(const char* label, float value);
	bool AddFloatItemKeepKind(const char* label, float value);
	void ClearItems() { fItemCount = 0; }
	void AddMidiNoteItems(int32 from, int32 to, bool flats);
	void AddNoteNameItems(bool flats);
	void AddScaleDegreeItems();
	void AddRomanNumeralItems();

	// Values
	void SetIntValue(int32 value);
	int32 IntValue() const;
	void SetFloatValue(float value);
	float FloatValue() const;
	void SelectItemByIntValue(int32 value);
	void SelectItemByFloatValue(float value);
	int32 SelectedItemIntValue() const;
	float SelectedItemFloatValue() const;
	int32 IndexOfIntValue(int32 value) const;
	int32 IndexOfFloatValue(float value) const;
	// Sets the value of a range kind from a typed text; false when the text holds no number.
	bool SetValueFromText(const char* text);

	// Stepping; true when something changed.
	bool StepUp();
	bool StepDown();

	// The value as shown, with "name: " before it when the name is not empty.
	void GetLabel(const char* name, char* buffer, size_t size) const;

	// Access
	int32 Kind() const { return fKind; }
	void SetKind(int32 kind) { fKind = kind; }
	int32 CountItems() const { return fItemCount; }
	const Item* ItemAt(int32 index) const;
	int32 SelectedItem() const { return fSelected; }
	void SetSelectedItem(int32 index) { fSelected = index; }
	// Items ascend with their index: a step up moves to the next item.
	void SetItemsAscend(bool on) { fAscending = on; }
	// A number that identifies the current value for change detection.
	double ValueKey() const;

private:
	bool _Append(const char* label, int32 intValue, float floatValue, const char* shortLabel);
	bool _StepItems(int32 direction);
	void _ValueText(char* buffer, size_t size) const;
	bool _HasSelection() const { return fSelected >= 0 && fSelected < fItemCount; }

	int32 fKind;
	int32 fIntMinimum, fIntMaximum, fIntStep, fIntValue;
	bool fShowSign;
	float fFloatMinimum, fFloatMaximum, fFloatStep, fFloatValue;
	char fFormat[kFormatSize];
	bool fSnap;
	bool fAscending;
	int32 fItemCount;
	Item fItems[kMaxItems];
	int32 fSelected;
};

// True when format holds exactly one floating-point conversion and nothing else to fill.
bool IsFloatFormat(const char* format);
