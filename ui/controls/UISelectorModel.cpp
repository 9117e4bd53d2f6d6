// What a value selector shows and steps: an integer or float range, or a list of labelled values.
#include "UISelectorModel.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/core/UIUtf8.h"

namespace {

// Holds either a number within a range or a selected entry of a fixed-size item list, with fKind
// telling which one the getters, setters and steps work on. Ranges clamp what they are given,
// while lists select the nearest item. A range may carry items too: they then name single values,
// and the text shows the label instead of the number. The range must be set before such items are
// added, since setting it empties the list. GetLabel joins the resulting text with a name.
const char* const kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#",
	"B"};
const char* const kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb",
	"B"};
const char* const kRomanNumerals[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X",
	"XI", "XII"};

const char* PitchName(int32 pitchClass, bool flats)
{
	const char* const* names = flats ? kFlatNames : kSharpNames;
	// The second modulo brings negative classes into the table: -1 gives 11, "B".
	return names[((pitchClass % 12) + 12) % 12];
}

// Takes int64 so that callers can add a step to an int32 value without overflow. With the limits
// reversed the result is the minimum.
int32 ClampInt(int64 value, int32 minimum, int32 maximum)
{
	if (minimum > maximum)
		return minimum;
	if (value < minimum)
		return minimum;
	if (value > maximum)
		return maximum;
	return (int32)value;
}

float ClampFloat(float value, float minimum, float maximum)
{
	// NaN passes both comparisons below as false, so it needs its own case.
	if (std::isnan(value))
		return minimum;
	if (value < minimum)
		return minimum;
	if (value > maximum && maximum >= minimum)
		return maximum;
	return value;
}

}  // namespace

// Accepts a format with exactly one floating-point conversion, because _ValueText passes snprintf
// one double. "%.1f %%" passes, as "%%" takes no argument; "%d", "%*f" and "%.1f %.1f" are
// refused, and so is null.
bool IsFloatFormat(const char* format)
{
	if (format == nullptr)
		return false;
	int32 conversions = 0;
	for (const char* p = format; *p != '\0'; p++) {
		if (*p != '%')
			continue;
		p++;
		if (*p == '%')
			continue;
		// strchr also finds the terminating zero, so the end of the text must be tested first or
		// the scan would run past it.
		while (*p != '\0' && strchr("-+ #0", *p) != nullptr)
			p++;
		while (*p >= '0' && *p <= '9')
			p++;
		if (*p == '.') {
			p++;
			while (*p >= '0' && *p <= '9')
				p++;
		}
		if (*p == '\0' || strchr("fFeEgGaA", *p) == nullptr)
			return false;
		conversions++;
	}
	return conversions == 1;
}

UISelectorModel::UISelectorModel() :
	fKind(kSelectorPlainMenu),
	fIntMinimum(0),
	fIntMaximum(0),
	fIntStep(1),
	fIntValue(0),
	fShowSign(false),
	fFloatMinimum(0),
	fFloatMaximum(0),
	fFloatStep(1),
	fFloatValue(0),
	fFormat("%g"),
	fSnap(false),
	fAscending(false),
	fItemCount(0),
	fItems(),
	fSelected(-1)
{
}

void UISelectorModel::SetIntRange(int32 minimum, int32 maximum, int32 step, bool showSign)
{
	fKind = kSelectorIntRange;
	fIntMinimum = minimum;
	fIntMaximum = maximum;
	fIntStep = step;
	fShowSign = showSign;
	fIntValue = ClampInt(fIntValue, minimum, maximum);
	fItemCount = 0;
	fSelected = 0;
}

void UISelectorModel::SetFloatRange(float minimum, float maximum, float step, const char* format,
	bool snap)
{
	fKind = kSelectorFloatRange;
	fFloatMinimum = minimum;
	fFloatMaximum = maximum;
	fFloatStep = step;
	fSnap = snap;
	// A refused format is replaced by "%g", so fFormat is fit for _ValueText.
	CopyTextUtf8(fFormat, IsFloatFormat(format) ? format : "%g", kFormatSize);
	fFloatValue = ClampFloat(fFloatValue, minimum, maximum);
	fItemCount = 0;
	fSelected = 0;
}

bool UISelectorModel::_Append(const char* label, int32 intValue, float floatValue,
	const char* shortLabel)
{
	if (fItemCount >= kMaxItems)
		return false;
	Item& item = fItems[fItemCount++];
	CopyTextUtf8(item.label, label, kLabelSize);
	CopyTextUtf8(item.shortLabel, shortLabel, kLabelSize);
	item.intValue = intValue;
	item.floatValue = floatValue;
	return true;
}

bool UISelectorModel::AddItem(const char* label, int32 value, const char* shortLabel)
{
	fKind = kSelectorIntItems;
	return _Append(label, value, (float)value, shortLabel);
}

bool UISelectorModel::AddIntItem(const char* label, int32 value)
{
	// Leaves the kind as it is, so in an integer range the item names one value: with "Off" added
	// for 0, setting 0 shows "Off" and setting 5 shows "5".
	return _Append(label, value, (float)value, nullptr);
}

bool UISelectorModel::AddFloatItem(const char* label, float value)
{
	fKind = kSelectorFloatItems;
	return _Append(label, (int32)value, value, nullptr);
}

bool UISelectorModel::AddFloatItemKeepKind(const char* label, float value)
{
	return _Append(label, (int32)value, value, nullptr);
}

void UISelectorModel::AddMidiNoteItems(int32 from, int32 to, bool flats)
{
	// Starts a new list, whereas the other methods that add items append to the present one.
	// Limits in reverse order leave it empty.
	fItemCount = 0;
	fKind = kSelectorIntItems;
	fAscending = true;
	from = ClampInt(from, 0, 127);
	to = ClampInt(to, 0, 127);
	for (int32 n = from; n <= to; n++) {
		char label[16];
		// Note 60 gives 60 / 12 - 1 = 4, so "C4"; the full range runs from "C-1" to "G9".
		snprintf(label, sizeof(label), "%s%d", PitchName(n, flats), n / 12 - 1);
		_Append(label, n, (float)n, nullptr);
	}
}

void UISelectorModel::AddNoteNameItems(bool flats)
{
	fKind = kSelectorIntItems;
	fAscending = true;
	for (int32 i = 0; i < 12; i++)
		_Append(PitchName(i, flats), i, (float)i, nullptr);
}

void UISelectorModel::AddScaleDegreeItems()
{
	fKind = kSelectorIntItems;
	fAscending = true;
	for (int32 i = 0; i < 12; i++)
		_Append(kRomanNumerals[i], -1 - i, (float)(-1 - i), nullptr);
}

void UISelectorModel::AddRomanNumeralItems()
{
	fKind = kSelectorIntItems;
	fAscending = true;
	for (int32 i = 0; i < 12; i++)
		_Append(kRomanNumerals[i], i, (float)i, nullptr);
}

const UISelectorModel::Item* UISelectorModel::ItemAt(int32 index) const
{
	return index >= 0 && index < fItemCount ? &fItems[index] : nullptr;
}

void UISelectorModel::SetIntValue(int32 value)
{
	if (fKind == kSelectorIntRange) {
		fIntValue = ClampInt(value, fIntMinimum, fIntMaximum);
		// Finds the item that names exactly this value; -1 when none does, and then the number
		// itself is shown.
		fSelected = IndexOfIntValue(fIntValue);
	} else if (fKind == kSelectorIntItems)
		SelectItemByIntValue(value);
}

int32 UISelectorModel::IntValue() const
{
	if (fKind == kSelectorIntRange)
		return fIntValue;
	if (fKind == kSelectorIntItems)
		return SelectedItemIntValue();
	return 0;
}

void UISelectorModel::SetFloatValue(float value)
{
	if (fKind == kSelectorFloatRange) {
		fFloatValue = ClampFloat(value, fFloatMinimum, fFloatMaximum);
		fSelected = IndexOfFloatValue(fFloatValue);
	} else if (fKind == kSelectorFloatItems)
		SelectItemByFloatValue(value);
}

float UISelectorModel::FloatValue() const
{
	if (fKind == kSelectorFloatRange)
		return fFloatValue;
	if (fKind == kSelectorFloatItems)
		return SelectedItemFloatValue();
	return 0.0f;
}

void UISelectorModel::SelectItemByIntValue(int32 value)
{
	int32 best = -1;
	int64 bestDistance = 0;
	for (int32 i = 0; i < fItemCount; i++) {
		// Widened to int64, since the distance between two int32 values can exceed int32.
		const int64 distance = std::llabs((int64)fItems[i].intValue - value);
		// The strict comparison keeps the earlier item on a tie: 15 between items 10 and 20
		// selects 10. An empty list leaves the selection unchanged.
		if (best < 0 || distance < bestDistance) {
			best = i;
			bestDistance = distance;
		}
	}
	if (best >= 0)
		fSelected = best;
}

void UISelectorModel::SelectItemByFloatValue(float value)
{
	int32 best = -1;
	double bestDistance = 0;
	for (int32 i = 0; i < fItemCount; i++) {
		const double distance = std::fabs((double)fItems[i].floatValue - value);
		// With a NaN value no later distance compares as smaller, so the first item is selected.
		if (best < 0 || distance < bestDistance) {
			best = i;
			bestDistance = distance;
		}
	}
	if (best >= 0)
		fSelected = best;
}

int32 UISelectorModel::SelectedItemIntValue() const
{
	return _HasSelection() ? fItems[fSelected].intValue : 0;
}

float UISelectorModel::SelectedItemFloatValue() const
{
	return _HasSelection() ? fItems[fSelected].floatValue : 0.0f;
}

int32 UISelectorModel::IndexOfIntValue(int32 value) const
{
	for (int32 i = 0; i < fItemCount; i++) {
		if (fItems[i].intValue == value)
			return i;
	}
	return -1;
}

int32 UISelectorModel::IndexOfFloatValue(float value) const
{
	for (int32 i = 0; i < fItemCount; i++) {
		if (fItems[i].floatValue == value)
			return i;
	}
	return -1;
}

// Works for the two ranges and returns false for lists. True means that a number was read, even if
// it was clamped or equals the old value.
bool UISelectorModel::SetValueFromText(const char* text)
{
	if (text == nullptr || *text == '\0')
		return false;
	char* end = nullptr;
	errno = 0;
	if (fKind == kSelectorIntRange) {
		const long long value = strtoll(text, &end, 10);
		if (end == text)
			return false;
		// Narrowed to int32 limits before the range's own. Text after the number is ignored, so
		// "12 dB" gives 12.
		SetIntValue(ClampInt(value < INT32_MIN ? INT32_MIN
				: value > INT32_MAX            ? INT32_MAX
											   : value,
			fIntMinimum, fIntMaximum));
		return true;
	}
	if (fKind == kSelectorFloatRange) {
		const float value = strtof(text, &end);
		if (end == text || std::isnan(value))
			return false;
		SetFloatValue(value);
		return true;
	}
	return false;
}

bool UISelectorModel::_StepItems(int32 direction)
{
	int32 index = fSelected + direction;
	if (index < 0 || index >= fItemCount)
		return false;
	// An item labelled "-" is a separator and is stepped over: from "A" in "A", "-", "B" the step
	// lands on "B". If the separator ends the list, going back two places returns to the start,
	// and the check below reports no change.
	if (strcmp(fItems[index].label, "-") == 0) {
		index += direction;
		if (index < 0 || index >= fItemCount)
			index -= 2 * direction;
	}
	if (index < 0 || index >= fItemCount || index == fSelected)
		return false;
	fSelected = index;
	return true;
}

bool UISelectorModel::StepUp()
{
	const double before = ValueKey();
	switch (fKind) {
		case kSelectorIntRange:
			SetIntValue(ClampInt((int64)fIntValue + fIntStep, fIntMinimum, fIntMaximum));
			break;
		case kSelectorFloatRange:
			// With snapping, a step first goes to a whole number: 2.4 with step 1 becomes 2 + 1 =
			// 3.
			SetFloatValue((fSnap ? std::floor(fFloatValue) : fFloatValue) + fFloatStep);
			break;
		case kSelectorIntItems:
		case kSelectorFloatItems:
			// Up means towards the start of the list unless the items ascend, when it means
			// towards the end.
			return _StepItems(fAscending ? 1 : -1);
		default:
			return false;
	}
	// False when the value was already at its limit.
	return ValueKey() != before;
}

bool UISelectorModel::StepDown()
{
	const double before = ValueKey();
	switch (fKind) {
		case kSelectorIntRange:
			SetIntValue(ClampInt((int64)fIntValue - fIntStep, fIntMinimum, fIntMaximum));
			break;
		case kSelectorFloatRange:
			// Adding 0.999 before floor rounds up, the mirror of StepUp: 2.4 becomes 3 - 1 = 2,
			// while 3.0 stays 3 and gives 2.
			SetFloatValue((fSnap ? std::floor(fFloatValue + 0.999f) : fFloatValue) - fFloatStep);
			break;
		case kSelectorIntItems:
		case kSelectorFloatItems:
			return _StepItems(fAscending ? -1 : 1);
		default:
			return false;
	}
	return ValueKey() != before;
}

// One number to compare before and after a step: the value for ranges, the index for the other
// kinds. A double holds each int32 and float exactly.
double UISelectorModel::ValueKey() const
{
	switch (fKind) {
		case kSelectorIntRange:
			return fIntValue;
		case kSelectorFloatRange:
			return fFloatValue;
		default:
			return fSelected;
	}
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void UISelectorModel::_ValueText(char* buffer, size_t size) const
{
	// In a range, a selected item means the value has a name, which replaces the number.
	if ((fKind == kSelectorIntRange || fKind == kSelectorFloatRange) && _HasSelection()) {
		CopyTextUtf8(buffer, fItems[fSelected].label, size);
		return;
	}
	switch (fKind) {
		case kSelectorIntRange:
			snprintf(buffer, size, fShowSign ? "%+d" : "%d", fIntValue);
			return;
		case kSelectorFloatRange:
			// The format was checked to hold one floating-point conversion when it was set.
			snprintf(buffer, size, fFormat, (double)fFloatValue);
			return;
		default:
			break;
	}
	if (!_HasSelection()) {
		CopyTextUtf8(buffer, "", size);
		return;
	}
	const Item& item = fItems[fSelected];
	// The short label, where there is one, is shown in place of the full one.
	CopyTextUtf8(buffer, item.shortLabel[0] != '\0' ? item.shortLabel : item.label, size);
}
#pragma GCC diagnostic pop

void UISelectorModel::GetLabel(const char* name, char* buffer, size_t size) const
{
	if (buffer == nullptr || size == 0)
		return;
	char value[kLabelSize + 64];
	_ValueText(value, sizeof(value));
	if (name == nullptr || name[0] == '\0') {
		CopyTextUtf8(buffer, value, size);
		return;
	}
	char joined[2 * kLabelSize + 64];
	// Name "Tempo" and value "120" give "Tempo: 120".
	snprintf(joined, sizeof(joined), "%s: %s", name, value);
	CopyTextUtf8(buffer, joined, size);
}
