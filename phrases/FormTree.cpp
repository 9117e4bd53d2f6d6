// Song-form trees: segment levels, variants and flattening.
#include "FormTree.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "framework/PStringUtils.h"

#include "Permutations.h"
#include "ProgramRandom.h"

FormNode::FormNode() : fLink(nullptr)
{
	fLabel[0] = '\0';
}

// Deletes the whole subtree through the children's own destructors. fLink is left alone because
// its node belongs to another list.
FormNode::~FormNode()
{
	for (int32 i = 0; i < fChildren.CountItems(); i++)
		delete static_cast<FormNode*>(fChildren.ItemAt(i));
}

namespace {

FormNode* NodeAt(const PList* list, int32 index)
{
	return static_cast<FormNode*>(list->ItemAt(index));
}

// Keeps a scaled index below its count: 12 x 0.999 truncates to 11, where 12 x 1.0 would give 12.
float BelowOne(float value)
{
	return value >= 1.0f ? 0.999f : value;
}

// Occurrences per letter: in turn, or by the halving weights 2^(k-1) .. 1 with the largest
// remainders taking what is left.
void ShareOccurrences(int32 n, int32 k, int32 mode, int32* occurrences)
{
	for (int32 i = 0; i < k; i++)
		occurrences[i] = 0;
	// Seven segments over three letters give 3, 2, 2.
	if (mode == 0) {
		for (int32 i = 0; i < n; i++)
			occurrences[i % k]++;
		return;
	}
	// Eight segments over three letters have weights 4, 2, 1 and shares 4.57, 2.29, 1.14. The
	// whole parts 4, 2, 1 leave one over, which goes to the first letter: 5, 2, 1. With few
	// segments a late letter can end with none: three over three gives 2, 1, 0.
	double total = 0.0;
	double weights[kMaxFormSegments];
	for (int32 i = 0; i < k; i++) {
		weights[i] = double(1 << (k - 1 - i));
		total += weights[i];
	}
	double fractions[kMaxFormSegments];
	int32 given = 0;
	for (int32 i = 0; i < k; i++) {
		double share = double(n) * weights[i] / total;
		occurrences[i] = int32(share);
		fractions[i] = share - double(occurrences[i]);
		given += occurrences[i];
	}
	// Truncation loses less than one per letter, so fewer than k turns are needed. Setting the
	// fraction to -1 stops a letter from being served twice, and ties go to the earlier letter.
	while (given < n) {
		int32 best = 0;
		for (int32 i = 1; i < k; i++) {
			if (fractions[i] > fractions[best])
				best = i;
		}
		occurrences[best]++;
		fractions[best] = -1.0;
		given++;
	}
}

// Variants per letter: the quota (r / n) x (occurrences - 1) of each letter with at least two
// occurrences, whole parts first, then the rest one at a time by the largest fraction.
void ShareVariants(int32 n, int32 k, float repetition, const int32* occurrences, int32* variants)
{
	// Occurrences 3, 3, 2 with n = 8 and repetition 0.75 give r = 6 and quotas 1.5, 1.5, 0.75. The
	// whole parts are 1, 1, 0, three are wanted, and the last goes to the third letter: 1, 1, 1.
	int32 r = int32(float(n) * repetition);
	double quotas[kMaxFormSegments];
	double fractions[kMaxFormSegments];
	double total = 0.0;
	int32 given = 0;
	for (int32 i = 0; i < k; i++) {
		quotas[i] = occurrences[i] >= 2 ? double(r) / double(n) * double(occurrences[i] - 1) : 0.0;
		variants[i] = int32(quotas[i]);
		fractions[i] = occurrences[i] >= 2 ? quotas[i] - double(variants[i]) : -1.0;
		total += quotas[i];
		given += variants[i];
	}
	// The small addition keeps a sum that rounding left just under a whole number from losing one.
	int32 wanted = int32(total + 1e-6);
	while (given < wanted) {
		int32 best = -1;
		for (int32 i = 0; i < k; i++) {
			if (fractions[i] > 0.0 && variants[i] < occurrences[i] - 1
				&& (best < 0 || fractions[i] > fractions[best]))
				best = i;
		}
		// No letter has both a fraction and room left, so the loop would otherwise not end.
		if (best < 0)
			break;
		variants[best]++;
		fractions[best] = -1.0;
		given++;
	}
	// The first occurrence of a letter is never its own variant.
	for (int32 i = 0; i < k; i++) {
		// Takes effect when repetition exceeds 1: at 2.0 a letter with two occurrences has a quota
		// of 2 and is cut to 1.
		if (variants[i] > occurrences[i] - 1)
			variants[i] = occurrences[i] > 0 ? occurrences[i] - 1 : 0;
	}
}

// Looks among the first nodes of the list for the label without its last character, so "A1" finds
// the earliest "A".
FormNode* FindVariedNode(const PList* nodes, int32 before, const char* label)
{
	size_t length = strlen(label);
	for (int32 i = 0; i < before; i++) {
		FormNode* node = NodeAt(nodes, i);
		if (strlen(node->fLabel) + 1 == length && strncmp(node->fLabel, label, length - 1) == 0)
			return node;
	}
	return nullptr;
}

// Cuts the result to fit outSize, terminator included. The cast is needed because isdigit is
// undefined for negative char values.
void StripDigits(const char* text, char* out, size_t outSize)
{
	size_t length = 0;
	for (; *text != '\0' && length + 1 < outSize; text++) {
		if (!isdigit(static_cast<unsigned char>(*text)))
			out[length++] = *text;
	}
	out[length] = '\0';
}

}  // namespace

// Decides how often each letter occurs and how many of those are variants, then picks one order of
// the resulting items through Permutations and appends a labelled node per item. Nodes already in
// the list stay untouched.
void GenerateFormLevel(PList* nodes, int32 n, float variety, float repetition, float classPosition,
	float rowChoice, int32 mode)
{
	if (nodes == nullptr || n < 1)
		return;
	if (n > kMaxFormSegments)
		n = kMaxFormSegments;
	variety = BelowOne(variety);
	// Eight segments with variety 0.25 use three letters; variety 1 becomes 0.999 and gives eight.
	// A negative variety is raised to one letter below.
	int32 k = int32(float(n) * variety) + 1;
	if (k < 1)
		k = 1;
	if (k > n)
		k = n;

	int32 occurrences[kMaxFormSegments];
	int32 variants[kMaxFormSegments];
	ShareOccurrences(n, k, mode, occurrences);
	ShareVariants(n, k, repetition, occurrences, variants);

	// One item per occurrence, letter by letter, labelled by class: each letter starts a class
	// and its variants start another.
	int32 classes[kMaxFormSegments];
	// Classes count from 1 with at most two per letter, so the arrays have room for every number
	// handed out.
	int32 classLetter[kMaxFormSegments * 2 + 2];
	bool classIsVariant[kMaxFormSegments * 2 + 2];
	int32 items = 0;
	int32 nextClass = 1;
	for (int32 letter = 0; letter < k; letter++) {
		// Occurrences 3, 3, 2 with one variant each give the items 1 1 2 3 3 4 5 6: odd classes
		// are plain, even ones variants. A letter without occurrences still uses up a class number
		// but adds no item.
		int32 plain = occurrences[letter] - variants[letter];
		int32 plainClass = nextClass++;
		classLetter[plainClass] = letter;
		classIsVariant[plainClass] = false;
		for (int32 i = 0; i < plain; i++)
			classes[items++] = plainClass;
		if (variants[letter] > 0) {
			int32 variantClass = nextClass++;
			classLetter[variantClass] = letter;
			classIsVariant[variantClass] = true;
			for (int32 i = 0; i < variants[letter]; i++)
				classes[items++] = variantClass;
		}
	}

	// Starts as the listed order, which stands whenever the enumeration below is skipped or yields
	// no rows.
	int32 order[kMaxFormSegments];
	memcpy(order, classes, sizeof(int32) * size_t(items));
	// More items than orders can be enumerated for keep their listed order, which is canonical.
	if (items <= kMaxPermutationItems) {
		Permutations permutations;
		if (permutations.SetItems(items, classes)) {
			permutations.Enumerate(true);
			int32 classCount = permutations.CountClasses();
			if (classCount > 0 && permutations.CountRows() > 0) {
				int32 chosenClass = int32(float(classCount) * BelowOne(classPosition));
				if (rowChoice < 0.0f) {
					permutations.PickRandomInClass(chosenClass, order);
				} else {
					int32 rows = permutations.CountRowsInClass(chosenClass);
					int32 row = int32(float(rows) * rowChoice);
					// A rowChoice of 1 would land one past the end: four rows give row 4, which is
					// cut to 3.
					if (row > rows - 1)
						row = rows - 1;
					permutations.GetRowInClass(chosenClass, row, order);
				}
			}
		}
	}

	// A variant gets its "1" just when its letter has already appeared. The first appearance is
	// labelled plain whatever its class, so BuildFormTree can find an earlier node for the variant
	// to vary.
	bool placed[kMaxFormSegments] = {};
	for (int32 p = 0; p < items; p++) {
		int32 classNumber = order[p];
		if (classNumber < 1 || classNumber >= nextClass)
			classNumber = 1;
		int32 letter = classLetter[classNumber];
		FormNode* node = new FormNode();
		node->fLabel[0] = char('A' + letter);
		node->fLabel[1] = classIsVariant[classNumber] && placed[letter] ? '1' : '\0';
		node->fLabel[2] = '\0';
		placed[letter] = true;
		nodes->AddItem(node);
	}
}

// Settles on a level whose unit cuts the length into a usable number of segments, generates them,
// then gives inner structure to the first node of each label. Later nodes with the same label get
// no children.
void BuildFormTree(PList* nodes, int32 length, int32 level, const FormLevelParameters& parameters)
{
	if (nodes == nullptr || level < 0 || parameters.fEnabled == nullptr
		|| parameters.fVariety == nullptr || parameters.fRepetition == nullptr
		|| parameters.fClassPosition == nullptr || parameters.fRowChoice == nullptr
		|| parameters.fMode == nullptr || parameters.fLevelCount < 1 || length < 2)
		return;
	int32 last = parameters.fLevelCount - 1;
	// Levels above 30 have no unit length in 32 bits.
	if (last > 30)
		last = 30;
	if (level > last)
		level = last;
	// Returns 0 when no level at or below the start is enabled, so level 0 serves as the last
	// resort.
	auto downToEnabled = [&](int32 from) {
		for (int32 l = from; l >= 0; l--) {
			if (parameters.fEnabled[l] != 0)
				return l;
		}
		return 0;
	};
	level = downToEnabled(level);
	// Goes down until at least two units fit. This ends at level 0 at the latest, because the
	// length is at least 2.
	while (level > 0 && (length >> level) < 2)
		level = downToEnabled(level - 1);
	// Coarser units bring the count down to the limit: length 64 at level 2 would be 16 segments,
	// so level 3 with 8 is used. fEnabled is not consulted on the way up.
	while ((length >> level) > kMaxFormSegments && level < last)
		level++;
	// The shift drops a remainder: length 10 at level 2 gives two segments of 4.
	int32 count = length >> level;
	if (count < 2)
		return;
	if (count > kMaxFormSegments)
		count = kMaxFormSegments;

	// The list may already hold nodes; the passes below must touch just those appended here.
	int32 first = nodes->CountItems();
	GenerateFormLevel(nodes, count, parameters.fVariety[level], parameters.fRepetition[level],
		parameters.fClassPosition[level], parameters.fRowChoice[level], parameters.fMode[level]);
	// Level 0 segments are one unit long and cannot be split.
	if (level < 1)
		return;

	int32 end = nodes->CountItems();
	for (int32 i = first; i < end; i++) {
		FormNode* node = NodeAt(nodes, i);
		bool seen = false;
		for (int32 j = first; j < i && !seen; j++)
			seen = strcmp(NodeAt(nodes, j)->fLabel, node->fLabel) == 0;
		if (seen)
			continue;
		// A single letter is a plain segment: it is split over its own length, one level lower.
		if (strlen(node->fLabel) == 1) {
			BuildFormTree(&node->fChildren, 1 << level, level - 1, parameters);
			continue;
		}
		FormNode* varied = FindVariedNode(nodes, i, node->fLabel);
		if (varied == nullptr || varied->fChildren.CountItems() == 0)
			continue;
		int32 copies = varied->fChildren.CountItems();
		char highest = 'A';
		// Copies carry the label and a link, not the children; FlattenInto reaches the inner
		// structure through the link. The linked nodes must therefore live as long as the copies.
		for (int32 c = 0; c < copies; c++) {
			FormNode* child = NodeAt(&varied->fChildren, c);
			FormNode* copy = new FormNode();
			StrCopy(copy->fLabel, child->fLabel);
			copy->fLink = child;
			node->fChildren.AddItem(copy);
			if (child->fLabel[0] > highest)
				highest = child->fLabel[0];
		}
		uint32 r = Random();
		// The mask keeps the value within 24 bits, so the remainder is a valid child index.
		int32 pick = copies == 2 ? int32(r & 1) : int32((r & 0xFFFFFF) % uint32(copies));
		FormNode* picked = NodeAt(&node->fChildren, pick);
		FormNode* original = picked->fLink;
		// Cutting the link makes the picked child stand for itself. Its letter is one past the
		// highest in use: children A, B, A get a C in place of one of them.
		picked->fLink = nullptr;
		picked->fLabel[0] = char(highest + 1);
		picked->fLabel[1] = '\0';
		// The replacement gets inner structure of its own when the child it replaces had some,
		// over half this level's unit.
		if (original->fChildren.CountItems() > 0 && level >= 2)
			BuildFormTree(&picked->fChildren, 1 << (level - 1), level - 2, parameters);
	}
}

namespace {

// Walks depth first, so the texts come out in playing order. A form A, A1 with children A, B and
// A, C gives AA, AB, AA, AC.
void FlattenInto(PList* out, const PList* nodes, const char* prefix)
{
	for (int32 i = 0; i < nodes->CountItems(); i++) {
		const FormNode* node = NodeAt(nodes, i);
		// A chain of links ends: a link always points into a list built before its own.
		for (int32 hops = 0; node->fLink != nullptr && hops < 64; hops++)
			node = node->fLink;
		char text[kFormLabelSize * 2];
		StrCopy(text, prefix, sizeof(text));
		if (node->fChildren.CountItems() == 0) {
			StrAppend(text, node->fLabel, sizeof(text));
			out->AddItem(strdup(text));
		} else {
			size_t length = strlen(text);
			// An inner segment adds just its first letter, so the digit of a variant does not
			// reach the path; when the buffer is full the letter is dropped.
			if (length + 1 < sizeof(text)) {
				text[length] = node->fLabel[0];
				text[length + 1] = '\0';
			}
			FlattenInto(out, &node->fChildren, text);
		}
	}
}

}  // namespace

void FlattenForm(PList* out, const PList* nodes, const char* prefix, bool rename)
{
	if (out == nullptr || nodes == nullptr)
		return;
	// Texts already in the list are neither tested nor renamed.
	int32 first = out->CountItems();
	FlattenInto(out, nodes, prefix != nullptr ? prefix : "");
	int32 count = out->CountItems() - first;
	if (!rename || count <= 0)
		return;
	// One text shorter than two characters leaves the whole form with its flattened names.
	for (int32 i = 0; i < count; i++) {
		if (strlen(static_cast<const char*>(out->ItemAt(first + i))) < 2)
			return;
	}
	// Compare against the texts as they were flattened, not as they are being renamed.
	PList originals;
	for (int32 i = 0; i < count; i++)
		originals.AddItem(strdup(static_cast<const char*>(out->ItemAt(first + i))));
	// If this allocation fails, the loop below does not run and the texts keep their names.
	bool* renamed = static_cast<bool*>(calloc(size_t(count), sizeof(bool)));
	char letter = 'A';
	for (int32 i = 0; i < count && renamed != nullptr; i++) {
		if (renamed[i])
			continue;
		const char* text = static_cast<const char*>(originals.ItemAt(i));
		size_t length = strlen(text);
		// "AA" qualifies; "A1" does not, being a single letter with its variant digit.
		bool qualifies =
			length > 2 || (length == 2 && isupper(static_cast<unsigned char>(text[1])));
		if (!qualifies)
			continue;
		char name[4] = {letter, '\0', '\0', '\0'};
		free(out->ItemAt(first + i));
		out->RemoveItemAt(first + i);
		out->AddItemAt(strdup(name), first + i);
		renamed[i] = true;
		// Gives later matches the same letter, plus the digit when they are variants: AA, AB, AA1,
		// AA becomes A, B, A1, A.
		for (int32 j = i + 1; j < count; j++) {
			if (renamed[j])
				continue;
			const char* other = static_cast<const char*>(originals.ItemAt(j));
			int32 compared = CompareFormLabels(text, other);
			if (compared < 0)
				continue;
			char variant[4] = {letter, '\0', '\0', '\0'};
			if (compared == 1)
				variant[1] = other[strlen(other) - 1];
			// The old text is freed before its slot is replaced at the same index, so positions
			// stay in step with originals and renamed.
			free(out->ItemAt(first + j));
			out->RemoveItemAt(first + j);
			out->AddItemAt(strdup(variant), first + j);
			renamed[j] = true;
		}
		// Past Z the letters go on through the following characters.
		letter++;
	}
	free(renamed);
	for (int32 i = 0; i < originals.CountItems(); i++)
		free(originals.ItemAt(i));
}

// "AB" and "AB1" give 1, "AB1" and "AB2" give 0, "AB" and "AC" give -1. The order of the arguments
// matters: "AB1" and "AB" give 0.
int32 CompareFormLabels(const char* a, const char* b)
{
	char strippedA[kFormLabelSize * 2];
	char strippedB[kFormLabelSize * 2];
	StripDigits(a, strippedA, sizeof(strippedA));
	StripDigits(b, strippedB, sizeof(strippedB));
	if (strcmp(strippedA, strippedB) != 0)
		return -1;
	size_t lengthA = strlen(a);
	size_t lengthB = strlen(b);
	if (lengthB == lengthA + 1 && strncmp(a, b, lengthA) == 0
		&& isdigit(static_cast<unsigned char>(b[lengthA])))
		return 1;
	return 0;
}

// Texts come from strdup and need free, nodes come from new and need delete. Either list may be
// null.
void DeleteFormTree(PList* texts, PList* nodes)
{
	if (texts != nullptr) {
		for (int32 i = 0; i < texts->CountItems(); i++)
			free(texts->ItemAt(i));
		texts->MakeEmpty();
	}
	if (nodes != nullptr) {
		for (int32 i = 0; i < nodes->CountItems(); i++)
			delete NodeAt(nodes, i);
		nodes->MakeEmpty();
	}
}
