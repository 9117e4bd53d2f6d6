// The parameter definition, parameter state, value envelope and envelope point of a Modificator;
// controller lanes reuse the definition, envelope and point types.
#pragma once

#include "framework/PTypes.h"

constexpr int32 kParamKeySize = 32;
constexpr int32 kParamLabelSize = 1024;
constexpr int32 kParamDescriptionSize = 512;
constexpr int32 kParamFormatSize = 32;
constexpr int32 kParamCaptionSize = 64;
constexpr int32 kParamCaptionCount = 7;
constexpr int32 kEnvelopeInlinePoints = 20;
// Heap point arrays grow by half again, and by this many points at least.
constexpr int32 kEnvelopeGrowStep = 50;
// The most points one envelope holds, two a beat over the longest song (kMaxEnvelopeTick); a
// point past them is refused.
constexpr int32 kMaxEnvelopePoints = 0x10000;
// The most points one controller lane holds: a track's velocity lane holds a point for each of
// its notes, so a lane's bound is that of the notes one track may carry.
constexpr int32 kMaxLanePoints = 0x1000000;

// The capacity a point array of count points grows to, at most most.
inline int32 GrownEnvelopeCapacity(int32 count, int32 most)
{
	int64 wanted = (int64)count + count / 2;
	if (wanted < (int64)count + kEnvelopeGrowStep)
		wanted = (int64)count + kEnvelopeGrowStep;
	return wanted > most ? most : (int32)wanted;
}

// Parameter flags
enum {
	kParamConstant = 0x1,
	kParamRecordArmed = 0x2,
	kParamHidden = 0x40,
	kParamChoiceWithSlider = 0x80,
	kParamOpenRow = 0x100,
	kParamCloseRow = 0x200,
	kParamSharedTicks = 0x400,
	kParamDiscreteEvents = 0x800,
	kParamNarrowSlider = 0x1000,
	kParamPublishTrackChange = 0x1000000,
	kParamSeedFixed = 0x2000000,
	kParamReleaseSeedsOnChange = 0x4000000,
	kParamChangedByUser = 0x10000000,
};

// Parameter style bits
enum {
	kParamStyleSetConstant = 0x1,
	kParamStyleTrackSwitch = 0x2,
	kParamStyleHold = 0x20,
	kParamStyleNoLaneEdits = 0x40,
};

// Parameter kinds: the control that a parameter panel builds.
enum {
	kParamKindSlider = 0,
	kParamKindNone = 1,
	kParamKindCheckBox = 2,
	kParamKindMenu = 3,
	kParamKindThreeValues = 4,
	kParamKindTwoValues = 5,
	kParamKindBitMenu = 6,
	kParamKindFunctionDisplay = 7,
};

// Copied as raw bytes.
// No song is longer (kMaxPhraseTicks): the ticks of envelope points read from a file, and of
// those an edit moves, stay within this either way.
constexpr int32 kMaxEnvelopeTick = 0x7FFFFF;

inline int32 BoundedEnvelopeTick(int64 tick)
{
	if (tick > kMaxEnvelopeTick)
		return kMaxEnvelopeTick;
	if (tick < -kMaxEnvelopeTick)
		return -kMaxEnvelopeTick;
	return (int32)tick;
}

struct EnvelopePoint {
	int32 fTick;
	float fValue;
	// Used by controller lanes only.
	int32 fExtra;
	int16 fFlagWord;
};

// Points in ascending tick order. fPoints designates fInlinePoints (fInline true), a heap array
// of fCapacity points owned by whoever owns the envelope, or nothing (capacity 0). The owner
// copies envelopes itself, since fPoints may point into the envelope.
struct ParamEnvelope {
	int32 fCapacity;
	int32 fCount;
	bool fInline;
	EnvelopePoint* fPoints;
	EnvelopePoint fInlinePoints[kEnvelopeInlinePoints];
};

// A parameter definition; copied as raw bytes.
struct ModificatorParam {
	char fKey[kParamKeySize];
	// For the menu kinds: the caption, then each item after a '|'.
	char fLabel[kParamLabelSize];
	char fDescription[kParamDescriptionSize];
	// printf format of the value; "%.0f" also marks an integer parameter.
	char fFormat[kParamFormatSize];
	uint32 fFlags;
	uint32 fStyle;
	int32 fKind;
	float fMinimum;
	float fMaximum;
	float fRangeLow1;
	float fRangeHigh1;
	float fRangeLow2;
	float fRangeHigh2;
	// 0 until one is drawn.
	uint32 fSeed;
	// Pixels of the parameter's envelope lane.
	int32 fLaneHeight;
	char fCaptions[kParamCaptionCount][kParamCaptionSize];
	// The panel control showing the parameter; not owned, not stored.
	void* fBoundControl;
};

// What each copy of a Modificator keeps of a parameter for itself: the fields of its
// ModificatorParam that the user, the panels, the readers and the processors change. The rest
// comes from the shared definition.
struct ModificatorParamState {
	uint32 fFlags;
	float fRangeLow1;
	float fRangeHigh1;
	float fRangeLow2;
	float fRangeHigh2;
	// 0 until one is drawn.
	uint32 fSeed;
	// Pixels of the parameter's envelope lane.
	int32 fLaneHeight;
	// The panel control showing the parameter; not owned, not stored.
	void* fBoundControl;
};
