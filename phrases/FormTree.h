// Song forms as trees of labelled segments: a length is split into 2 to 12 segments labelled with
// letters, some repeated and some marked as variants, each split again one level lower; a variant
// reuses the inner structure of the segment it varies with one inner segment replaced. The tree
// flattens into a list of label paths.
#pragma once

#include "framework/PList.h"
#include "framework/PTypes.h"

constexpr int32 kFormLabelSize = 128;
// The most segments one level is split into.
constexpr int32 kMaxFormSegments = 12;

struct FormNode {
	FormNode();
	~FormNode();

	FormNode(const FormNode&) = delete;
	FormNode& operator=(const FormNode&) = delete;

	// One letter, followed by "1" for a variant, or a new letter.
	char fLabel[kFormLabelSize];
	// The node whose inner structure this one copies; not owned.
	FormNode* fLink;
	// FormNode items, owned.
	PList fChildren;
};

// Parameters per level; level L stands for the unit length 2^L. Every array holds fLevelCount
// entries.
struct FormLevelParameters {
	int32 fLevelCount;
	const float* fVariety;
	const float* fRepetition;
	const float* fClassPosition;
	// A negative value picks an order of the class at random.
	const float* fRowChoice;
	const int32* fMode;
	const uint8* fEnabled;
};

// Fills the list with one level's segments for the length and recurses into them; nothing for a
// negative level, missing arrays or a length too short for two segments.
void BuildFormTree(PList* nodes, int32 length, int32 level, const FormLevelParameters& parameters);
// Appends one level's segmentCount segments (at most kMaxFormSegments) to the list.
void GenerateFormLevel(PList* nodes, int32 segmentCount, float variety, float repetition,
	float classPosition, float rowChoice, int32 mode);
// Appends one new text (malloc'ed) per leaf to out: the prefix, then the first letters of the
// segments above the leaf, then its label.
void FlattenForm(PList* out, const PList* nodes, const char* prefix, bool rename);
// Compares two labels ignoring digits: -1 when they differ, 0 when equal, 1 when b is a with one
// more digit at its end.
int32 CompareFormLabels(const char* a, const char* b);
// Frees the texts of the first list and deletes the nodes of the second; both are emptied.
void DeleteFormTree(PList* texts, PList* nodes);
