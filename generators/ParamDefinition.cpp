// Filling parameter definitions and reading parameter values within their definitions.
#include "ParamDefinition.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"

namespace {

// Bit menus offer at most this many bits.
constexpr int32 kMaxBitItems = 24;
// The largest float below 2^31. Converting a float of 2^31 or more to int32 is undefined, so
// GetParamInt tests against this before its cast.
constexpr float kLargestInt = 2147483520.0f;

}  // namespace

void BeginDefinition(Modificator* modificator, const char* name,
	int32 (*apply)(Modificator*, void*, const uint32*, const uint32*))
{
	modificator->ClearParamDefinitions();
	modificator->SetName(name);
	// DefineParam appends at fCount, so the first parameter defined after this gets index 0.
	modificator->fCount = 0;
	modificator->fApply = apply;
}

int32 DefineParam(Modificator* modificator, const ParamSetup& setup)
{
	int32 index = modificator->fCount;
	// A full table or a negative count is refused before anything is written, so the Modificator
	// stays as it was.
	if (index < 0 || index >= kModificatorMaxParams)
		return -1;
	ModificatorParam param;
	// Zeroing leaves the captions the setup does not give as empty strings; the loop below fills
	// at most the first three.
	memset(&param, 0, sizeof(param));
	StrCopy(param.fKey, setup.fKey != nullptr ? setup.fKey : "");
	StrCopy(param.fLabel, setup.fLabel != nullptr ? setup.fLabel : "");
	StrCopy(param.fDescription, setup.fDescription != nullptr ? setup.fDescription : "");
	StrCopy(param.fFormat, setup.fFormat != nullptr ? setup.fFormat : "");
	param.fKind = setup.fKind;
	param.fMinimum = setup.fMinimum;
	param.fMaximum = setup.fMaximum;
	param.fRangeLow1 = setup.fMinimum;
	param.fRangeHigh1 = setup.fMaximum;
	param.fRangeLow2 = setup.fMinimum;
	param.fRangeHigh2 = setup.fMaximum;
	param.fFlags = setup.fFlags;
	param.fStyle = setup.fStyle;
	param.fLaneHeight = kDefaultLaneHeight;
	for (int32 c = 0; c < 3; c++) {
		if (setup.fCaptions[c] != nullptr)
			StrCopy(param.fCaptions[c], setup.fCaptions[c]);
	}
	modificator->SetParamDefinition(index, param);
	modificator->SetParamConstant(index, setup.fDefault);
	// Raised last, once both the definition and its default are stored at the old count.
	modificator->fCount = index + 1;
	return index;
}

void SetParamCaption(Modificator* modificator, int32 param, int32 caption, const char* text)
{
	// The bound is the table size, not fCount, so a slot that has not been defined yet is accepted
	// as well.
	if (param < 0 || param >= kModificatorMaxParams || caption < 0 || caption >= kParamCaptionCount)
		return;
	StrCopy(modificator->EditParamDefinition(param)->fCaptions[caption],
		text != nullptr ? text : "");
}

int32 ParamItemCount(const ModificatorParam& param)
{
	int32 items = 0;
	// The scan ends at the terminator or at the end of the array, whichever comes first.
	for (int32 i = 0; i < kParamLabelSize && param.fLabel[i] != '\0'; i++) {
		if (param.fLabel[i] == '|')
			items++;
	}
	return items;
}

float ClampParamValue(const ModificatorParam& param, float value)
{
	float low = param.fMinimum;
	float high = param.fMaximum;
	switch (param.fKind) {
		case kParamKindMenu: {
			int32 items = ParamItemCount(param);
			low = 0.0f;
			// Menu values are 0-based: three items allow 0 to 2. A label without items allows only
			// 0.
			high = items > 0 ? (float)(items - 1) : 0.0f;
			break;
		}
		case kParamKindBitMenu: {
			int32 items = ParamItemCount(param);
			if (items > kMaxBitItems)
				items = kMaxBitItems;
			low = 0.0f;
			// One bit per item: three items allow 0 to 7. At the limit of 24 items the highest
			// value is 16777215, which a float still holds exactly.
			high = (float)((1 << items) - 1);
			break;
		}
		case kParamKindCheckBox:
			low = 0.0f;
			high = 1.0f;
			break;
		default:
			// An empty or reversed range means the value is unbounded; only a NaN is replaced, by
			// 0. Written as a negation so that a NaN bound also counts as no range.
			if (!(high > low))
				return std::isnan(value) ? 0.0f : value;
			break;
	}
	// NaN fails every ordered comparison, so without its own test it would pass through both
	// limits.
	if (std::isnan(value) || value < low)
		return low;
	if (value > high)
		return high;
	return value;
}

float GetClampedParamValue(const Modificator* modificator, int32 param, int32 tick)
{
	if (param < 0 || param >= kModificatorMaxParams)
		return 0.0f;
	return ClampParamValue(modificator->ParamDefinition(param),
		modificator->GetParamValue(param, tick));
}

int32 GetParamInt(const Modificator* modificator, int32 param, int32 tick)
{
	// Truncation of a clamped value stays inside the definition's whole numbers; a value of an
	// unbounded definition is kept within what an int32 holds.
	float value = GetClampedParamValue(modificator, param, tick);
	if (value >= kLargestInt)
		return INT32_MAX;
	if (value <= -kLargestInt)
		return INT32_MIN;
	// The cast drops the fraction toward zero: 2.9 becomes 2 and -1.7 becomes -1.
	return (int32)value;
}
