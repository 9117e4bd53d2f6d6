// Expression lists and their selection modes.
#include "ExpressionList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/PRandom.h"
#include "framework/PStringUtils.h"

namespace {

// The description is built in a scratch buffer of this size before it is cut to the caller's.
constexpr size_t kDescriptionScratchSize = 64 * 1024;

// Common start for items and choices. Weights below 1 are raised to 1, because a weight of 0 could
// never be drawn and the even mode needs each round to free a candidate.
ExpressionItem* NewItem(int32 kind, int32 weight, const char* text)
{
	ExpressionItem* item = new ExpressionItem();
	item->fKind = kind;
	item->fIntValue = 0;
	item->fFloatValue = 0.0f;
	item->fObject = nullptr;
	item->fWeight = weight < 1 ? 1 : weight;
	item->fUseCount = 0;
	StrCopy(item->fText, text);
	return item;
}

// printf with a user-editable format: only a format with exactly one conversion of the expected
// kind is used, so that a stored format can never read arguments that were not passed.
bool FormatTakesOne(const char* format, bool floating)
{
	int32 conversions = 0;
	for (const char* p = format; *p != '\0'; p++) {
		if (*p != '%')
			continue;
		p++;
		// "%%" prints a percent sign and takes no argument, so "%d%%" still counts one conversion,
		// while "%d %d" counts two and is refused.
		if (*p == '%')
			continue;
		while (*p != '\0' && strchr("-+ #0123456789.", *p) != nullptr)
			p++;
		// This test must come before the strchr below, which would also match the terminating NUL.
		// A format ending in "%" would then pass, and the loop would step beyond the string.
		if (*p == '\0')
			return false;
		// Length modifiers and '*' are refused here too, as they would change the type or number
		// of arguments snprintf reads.
		bool ok = floating ? strchr("fFeEgG", *p) != nullptr : strchr("di", *p) != nullptr;
		if (!ok)
			return false;
		conversions++;
	}
	return conversions == 1;
}

}  // namespace

// The format was checked to take exactly one value of the kind passed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
char* ExpressionItem::Text(char* out) const
{
	switch (fKind) {
		case kExpressionInt:
			if (FormatTakesOne(fText, false))
				snprintf(out, kExpressionTextSize, fText, fIntValue);
			else
				snprintf(out, kExpressionTextSize, "%d", fIntValue);
			break;
		case kExpressionFloat:
			if (FormatTakesOne(fText, true))
				snprintf(out, kExpressionTextSize, fText, double(fFloatValue));
			else
				snprintf(out, kExpressionTextSize, "%.3f", double(fFloatValue));
			break;
		case kExpressionObject:
		case kExpressionLabelledInt:
		case kExpressionText:
			StrCopy(out, fText, kExpressionTextSize);
			break;
		// Describe calls Text for each item of the nested list, so this recurses. A list must
		// never contain itself, directly or through another list, or the recursion would not end.
		// The item's own label is not used here.
		case kExpressionList:
			if (fObject != nullptr)
				static_cast<const ExpressionList*>(fObject)->Describe(out, kNestedDescriptionSize);
			else
				out[0] = '\0';
			break;
		default:
			StrCopy(out, "bad expression type", kExpressionTextSize);
			break;
	}
	return out;
}
#pragma GCC diagnostic pop

ExpressionList::ExpressionList() :
	fFreeEntry(false),
	fIntegerEntry(false),
	fIntMinimum(0),
	fIntMaximum(0),
	fFloatMinimum(0.0f),
	fFloatMaximum(0.0f),
	fMode(kSelectRandom),
	fPosition(-1),
	fDirection(1)
{
	fEntryFormat[0] = '\0';
}

ExpressionList::~ExpressionList()
{
	Clear();
	// Clear keeps the choices, so they are deleted separately. Objects and nested lists behind
	// fObject are left to their owners and must stay alive as long as items refer to them.
	for (int32 i = 0; i < fChoices.CountItems(); i++)
		delete static_cast<ExpressionItem*>(fChoices.ItemAt(i));
}

void ExpressionList::Clear()
{
	for (int32 i = 0; i < fItems.CountItems(); i++)
		delete static_cast<ExpressionItem*>(fItems.ItemAt(i));
	fItems.MakeEmpty();
	fMode = kSelectRandom;
	fPosition = -1;
	fDirection = 1;
	// Typed entry is switched off as well, so a range has to be set again after Clear; the old
	// bounds and format merely stay stored.
	fFreeEntry = false;
}

// Restarts the selection but keeps items and mode: the ordered modes begin again at the first
// item, and the even mode begins a new round with every item available.
void ExpressionList::ResetCounters()
{
	for (int32 i = 0; i < fItems.CountItems(); i++)
		static_cast<ExpressionItem*>(fItems.ItemAt(i))->fUseCount = 0;
	fPosition = -1;
	fDirection = 1;
}

void ExpressionList::_Insert(ExpressionItem* item, int32 at)
{
	if (at < 0 || at >= fItems.CountItems())
		fItems.AddItem(item);
	else
		fItems.AddItemAt(item, at);
}

// The format is stored unchecked; ExpressionItem::Text tests it on each use and falls back to "%d"
// when it does not fit.
void ExpressionList::InsertInt(int32 value, int32 weight, const char* format, int32 at)
{
	ExpressionItem* item = NewItem(kExpressionInt, weight, format != nullptr ? format : "%d");
	item->fIntValue = value;
	_Insert(item, at);
}

void ExpressionList::InsertLabelledInt(int32 value, const char* text, int32 weight, int32 at)
{
	ExpressionItem* item = NewItem(kExpressionLabelledInt, weight, text);
	item->fIntValue = value;
	_Insert(item, at);
}

void ExpressionList::InsertFloat(float value, int32 weight, const char* format, int32 at)
{
	ExpressionItem* item = NewItem(kExpressionFloat, weight, format != nullptr ? format : "%.3f");
	item->fFloatValue = value;
	_Insert(item, at);
}

void ExpressionList::InsertObject(void* object, const char* text, int32 weight, int32 at)
{
	ExpressionItem* item = NewItem(kExpressionObject, weight, text);
	item->fObject = object;
	_Insert(item, at);
}

void ExpressionList::InsertText(const char* text, int32 weight, int32 at)
{
	_Insert(NewItem(kExpressionText, weight, text), at);
}

void ExpressionList::InsertList(ExpressionList* list, int32 weight, const char* label, int32 at)
{
	ExpressionItem* item = NewItem(kExpressionList, weight, label != nullptr ? label : "");
	item->fObject = list;
	_Insert(item, at);
}

// Pointers obtained from ItemAt or NextItem die with the item. fPosition is not adjusted here;
// NextItem brings a position beyond the shortened list back into range.
bool ExpressionList::RemoveItemAt(int32 index)
{
	ExpressionItem* item = static_cast<ExpressionItem*>(fItems.RemoveItemAt(index));
	delete item;
	return item != nullptr;
}

// Choices live in fChoices, apart from the items: NextItem never hands them out and Describe does
// not mention them.
void ExpressionList::AddChoiceInt(int32 value, const char* format)
{
	ExpressionItem* item = NewItem(kExpressionInt, 1, format != nullptr ? format : "%d");
	item->fIntValue = value;
	fChoices.AddItem(item);
}

void ExpressionList::AddChoiceLabelledInt(int32 value, const char* text)
{
	ExpressionItem* item = NewItem(kExpressionLabelledInt, 1, text);
	item->fIntValue = value;
	fChoices.AddItem(item);
}

void ExpressionList::AddChoiceFloat(float value, const char* format)
{
	ExpressionItem* item = NewItem(kExpressionFloat, 1, format != nullptr ? format : "%.3f");
	item->fFloatValue = value;
	fChoices.AddItem(item);
}

void ExpressionList::AddChoiceObject(void* object, const char* text)
{
	ExpressionItem* item = NewItem(kExpressionObject, 1, text);
	item->fObject = object;
	fChoices.AddItem(item);
}

void ExpressionList::AddChoiceText(const char* text)
{
	fChoices.AddItem(NewItem(kExpressionText, 1, text));
}

void ExpressionList::AddChoiceList(ExpressionList* list, const char* label)
{
	ExpressionItem* item = NewItem(kExpressionList, 1, label != nullptr ? label : "");
	item->fObject = list;
	fChoices.AddItem(item);
}

// The bounds are only stored; nothing in this class clamps a value to them or compares minimum
// with maximum. Integer and float entry share fFreeEntry and fEntryFormat, so the later of the two
// calls wins.
void ExpressionList::SetIntRange(int32 minimum, int32 maximum, const char* format)
{
	fFreeEntry = true;
	fIntegerEntry = true;
	fIntMinimum = minimum;
	fIntMaximum = maximum;
	StrCopy(fEntryFormat, format != nullptr ? format : "%d");
}

void ExpressionList::SetFloatRange(float minimum, float maximum, const char* format)
{
	fFreeEntry = true;
	fIntegerEntry = false;
	fFloatMinimum = minimum;
	fFloatMaximum = maximum;
	StrCopy(fEntryFormat, format != nullptr ? format : "%.3f");
}

ExpressionItem* ExpressionList::ItemAt(int32 index) const
{
	return static_cast<ExpressionItem*>(fItems.ItemAt(index));
}

ExpressionItem* ExpressionList::ChoiceAt(int32 index) const
{
	return static_cast<ExpressionItem*>(fChoices.ItemAt(index));
}

// Draws a slot from 0 to total - 1 and walks the running sum to the item that covers it. With
// weights 1 and 3 a draw of 0.3 gives 1.2, so slot 1; the sums are 1 and 4, and the second item is
// the first to exceed it. Needs count of at least 1.
ExpressionItem* ExpressionList::_PickWeighted(ExpressionItem** candidates, int32 count) const
{
	float total = 0.0f;
	for (int32 i = 0; i < count; i++)
		total += float(candidates[i]->fWeight);
	double k = double(RandomFloat()) * double(total);
	int64 pick = int64(k);
	// A draw of 1.0 would land one slot past the last item, for example slot 4 of 4, so it is
	// pulled back to 3.
	if (double(pick) >= double(total))
		pick = int64(total) - 1;
	int64 sum = 0;
	for (int32 i = 0; i < count; i++) {
		sum += candidates[i]->fWeight;
		if (sum > pick)
			return candidates[i];
	}
	// Reached if the float total was rounded above the exact integer sum, which can happen with
	// very large weights.
	return candidates[count - 1];
}

ExpressionItem* ExpressionList::NextItem()
{
	int32 count = fItems.CountItems();
	if (count == 0)
		return nullptr;
	// This is the PList's own array, not a copy, so the list must not change while it is in use.
	ExpressionItem** items = reinterpret_cast<ExpressionItem**>(fItems.Items());
	switch (fMode) {
		case kSelectRandom:
			return _PickWeighted(items, count);
		// Each item is handed out as often as its weight before a new round starts: with weights 2
		// and 1, three calls give the first item twice and the second once, in random order.
		// Within the round the draw still uses full weights, not the remaining uses.
		case kSelectRandomEven: {
			std::unique_ptr<ExpressionItem*[]> candidates(new ExpressionItem*[count]);
			int32 found = 0;
			// Every weight is at least 1, so one lowering of the counts always frees a candidate.
			for (int32 round = 0; round < 2 && found == 0; round++) {
				if (round > 0) {
					// Runs only when every item has used up its weight. Subtracting the weight,
					// instead of zeroing, keeps any excess use on record.
					for (int32 i = 0; i < count; i++)
						items[i]->fUseCount -= items[i]->fWeight;
				}
				for (int32 i = 0; i < count; i++) {
					if (items[i]->fUseCount < items[i]->fWeight)
						candidates[found++] = items[i];
				}
			}
			// fWeight is public, so this can still happen: an item used 5 times whose weight is
			// then cut to 1 drops only to 4 and stays blocked. The first item is returned without
			// being counted.
			if (found == 0)
				return items[0];
			ExpressionItem* item = _PickWeighted(candidates.get(), found);
			item->fUseCount++;
			return item;
		}
		case kSelectTopToBottom:
			// A position of -1 means nothing was handed out yet. SetMode leaves the position
			// alone, so changing between the two ordered modes continues from the current item.
			if (fPosition < 0)
				fPosition = 0;
			else if (++fPosition >= count)
				fPosition = 0;
			return items[fPosition];
		case kSelectTopToBottomToTop:
			if (fPosition < 0)
				fPosition = 0;
			else {
				// The end items are not repeated at the turn. With three items the positions run
				// 0, 1, 2, 1, 0, 1: stepping from 2 to 3 turns back to 1, and stepping from 0 to
				// -1 turns forward to 1.
				fPosition += fDirection;
				if (fPosition >= count) {
					fPosition = count - 2;
					fDirection = -fDirection;
				}
				if (fPosition < 0) {
					fPosition = 1;
					fDirection = -fDirection;
				}
				// A single item, or a position left beyond a shortened list.
				if (fPosition >= count)
					fPosition = count - 1;
				if (fPosition < 0)
					fPosition = 0;
			}
			return items[fPosition];
		// SetMode accepts any number; an unknown mode hands out the first item every time.
		default:
			return items[0];
	}
}

// Builds the full text first and cuts it once at the end. It changes no selection state, so
// describing a list does not affect what NextItem returns.
char* ExpressionList::Describe(char* out, int32 size) const
{
	if (out == nullptr || size <= 0)
		return out;
	std::unique_ptr<char[]> text(new char[kDescriptionScratchSize]);
	// Sized for a nested list, the longest text an item can write. Both buffers are on the heap
	// because each nesting level allocates its own pair.
	std::unique_ptr<char[]> itemText(new char[kNestedDescriptionSize]);
	text[0] = '\0';
	int32 count = fItems.CountItems();
	auto append = [&](const char* part) { StrAppend(text.get(), part, kDescriptionScratchSize); };
	auto appendItem = [&](int32 index) {
		// The calls after the loops may pass an index outside the list: 0 for an empty list, or
		// count - 2, which is -1 for a single item. Those add nothing.
		if (index >= 0 && index < count)
			append(ItemAt(index)->Text(itemText.get()));
	};
	switch (fMode) {
		case kSelectRandom:
		case kSelectRandomEven:
			for (int32 i = 0; i < count; i++) {
				if (i > 0)
					append(" or ");
				appendItem(i);
			}
			break;
		case kSelectTopToBottom:
			for (int32 i = 0; i < count; i++) {
				appendItem(i);
				append(" then ");
			}
			appendItem(0);
			append(" etc...");
			break;
		// Names the item after the turn to show the way back: A, B, C gives "A then B then C then
		// B etc...".
		case kSelectTopToBottomToTop:
			for (int32 i = 0; i < count; i++) {
				appendItem(i);
				append(" then ");
			}
			appendItem(count - 2);
			append(" etc...");
			break;
		default:
			append("Not Implemented");
			break;
	}
	size_t length = strlen(text.get());
	if (length + 1 <= size_t(size)) {
		memcpy(out, text.get(), length + 1);
	} else if (size >= 4) {
		// The four bytes kept free take "..." and its NUL. With size 10, "A or B or C" keeps six
		// bytes and becomes "A or B...". Below size 4 there is no room for the dots, so the text
		// is simply cut.
		memcpy(out, text.get(), size_t(size) - 4);
		memcpy(out + size - 4, "...", 4);
	} else {
		StrCopy(out, text.get(), size_t(size));
	}
	return out;
}
