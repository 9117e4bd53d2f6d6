// Larger song forms written with letters: a three-level form as text (sections, their phrases and
// the phrases' parts), and a repetition map that marks which blocks of a row of cells repeat
// earlier ones, level by level from the largest block to the smallest.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class ExpressionList;

// Writes n labels 1.. into out: about n x variety different labels (plus one), arranged so that
// a low repetition gives few equal neighbours and a high one many.
void PickFormSequence(int32* out, int32 n, float variety, float repetition);
// Writes a form such as "A [AA [AAA AAB ] AB [ABA ABB ] AA ] B [BA [BAA BAB ] ] A " with the
// counts of each level drawn from the three lists; cut to fit textSize.
void BuildNestedFormText(char* text, size_t textSize, ExpressionList* top, ExpressionList* middle,
	ExpressionList* bottom, float variety, float repetition);
// Marks repeats in n cells: 0 new material, -d a repeat of the cell d positions earlier. The
// arrays hold levelCount entries; blockSizes in cells.
void BuildRepetitionMap(int32* cells, int32 n, int32 levelCount, const float* variety,
	const float* repetition, const int32* blockSizes);
// The first run of new material from start at least shortest cells long, at most longest.
bool FindRepetitionRun(const int32* cells, int32 n, int32 start, int32 shortest, int32 longest,
	int32* runStart, int32* runLength);
void FillCells(int32* cells, int32 first, int32 count, int32 value);
