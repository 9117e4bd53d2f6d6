// Expression lists: small weighted value lists that hand out one value at a time by a selection
// mode (weighted random, even distribution, top to bottom, top to bottom and back), with the
// palette of values an editor offers for adding and a short text description.
#pragma once

#include <cstddef>

#include "framework/PList.h"
#include "framework/PTypes.h"

class ExpressionList;

constexpr int32 kExpressionTextSize = 256;
constexpr int32 kNestedDescriptionSize = 1024;

enum {
	kExpressionInt = 1,
	kExpressionFloat = 2,
	kExpressionObject = 3,
	kExpressionLabelledInt = 4,
	kExpressionText = 5,
	kExpressionList = 6
};

enum {
	kSelectRandom = 0,
	kSelectRandomEven = 1,
	kSelectTopToBottom = 2,
	kSelectTopToBottomToTop = 3
};

// One value; created and owned by the list that holds it.
struct ExpressionItem {
	int32 fKind;
	int32 fIntValue;
	float fFloatValue;
	// Kind 3: the caller's object; kind 6: the nested list. Never owned.
	void* fObject;
	// At least 1.
	int32 fWeight;
	// Hand-outs in the current round of the even-distribution mode.
	int32 fUseCount;
	// The printf format of kinds 1 and 2, the shown text of 3, 4 and 5, the label of 6.
	char fText[kExpressionTextSize];

	// Writes the item's text into out (kExpressionTextSize bytes, or kNestedDescriptionSize for
	// a nested list) and returns out.
	char* Text(char* out) const;
};

class ExpressionList {
public:
	ExpressionList();
	~ExpressionList();

	ExpressionList(const ExpressionList&) = delete;
	ExpressionList& operator=(const ExpressionList&) = delete;

	// Deletes every item and returns to mode 0 at the start; the choices stay.
	void Clear();
	void ResetCounters();

	// Each inserts a new item before index at (an index outside the list appends).
	void InsertInt(int32 value, int32 weight, const char* format, int32 at);
	void InsertLabelledInt(int32 value, const char* text, int32 weight, int32 at);
	void InsertFloat(float value, int32 weight, const char* format, int32 at);
	void InsertObject(void* object, const char* text, int32 weight, int32 at);
	void InsertText(const char* text, int32 weight, int32 at);
	void InsertList(ExpressionList* list, int32 weight, const char* label, int32 at);
	// Deletes the item at index; false when there is none.
	bool RemoveItemAt(int32 index);

	// The values an editor offers for adding, each of weight 1.
	void AddChoiceInt(int32 value, const char* format);
	void AddChoiceLabelledInt(int32 value, const char* text);
	void AddChoiceFloat(float value, const char* format);
	void AddChoiceObject(void* object, const char* text);
	void AddChoiceText(const char* text);
	void AddChoiceList(ExpressionList* list, const char* label);
	// A typed value within a range in place of the choices.
	void SetIntRange(int32 minimum, int32 maximum, const char* format);
	void SetFloatRange(float minimum, float maximum, const char* format);

	ExpressionItem* ItemAt(int32 index) const;
	int32 CountItems() const { return fItems.CountItems(); }
	ExpressionItem* ChoiceAt(int32 index) const;
	int32 CountChoices() const { return fChoices.CountItems(); }

	int32 Mode() const { return fMode; }
	void SetMode(int32 mode) { fMode = mode; }

	// The next item by the mode; null for an empty list.
	ExpressionItem* NextItem();
	// Writes the description, at most size bytes with its NUL (ending in "..." when cut), and
	// returns out.
	char* Describe(char* out, int32 size) const;

	bool fFreeEntry;
	bool fIntegerEntry;
	char fEntryFormat[kExpressionTextSize];
	int32 fIntMinimum;
	int32 fIntMaximum;
	float fFloatMinimum;
	float fFloatMaximum;

private:
	void _Insert(ExpressionItem* item, int32 at);
	ExpressionItem* _PickWeighted(ExpressionItem** candidates, int32 count) const;

	PList fItems;
	PList fChoices;
	int32 fMode;
	int32 fPosition;
	int32 fDirection;
};
