// Tests of song-form trees: one level's segments, variants, recursion and flattening.
#include "phrases/FormTree.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PRandom.h"
#include "phrases/ProgramRandom.h"

namespace {

// Form levels and trees are built from known parameters and then read back as text. Labels joins
// the labels of one level with spaces, and Count finds whole labels in that text, so the tests can
// check how often a letter occurs without fixing the random order. Other tests flatten a tree into
// one string per leaf, either built at random or linked by hand. DeleteFormTree ends each of these
// rounds and empties the lists for the next one.
std::string Labels(const PList& nodes)
{
	std::string text;
	for (int32 i = 0; i < nodes.CountItems(); i++) {
		if (i > 0)
			text += " ";
		text += static_cast<FormNode*>(nodes.ItemAt(i))->fLabel;
	}
	return text;
}

int32 Count(const std::string& text, const char* label)
{
	int32 count = 0;
	size_t at = 0;
	// The added spaces give the first and last labels a space on both sides, so they match like
	// the others and "A" is not found inside "A1".
	std::string padded = " " + text + " ";
	std::string word = std::string(" ") + label + " ";
	while ((at = padded.find(word, at)) != std::string::npos) {
		count++;
		// Stepping one short of the word keeps its closing space as the opening space of the next
		// label. In " A A " the matches start at 0 and 2; a full step would miss the second.
		at += word.size() - 1;
	}
	return count;
}

}  // namespace

TEST(FormTreeTest, OneLevelSharesOccurrencesAndVariants)
{
	RandomSeedDefault();
	PList nodes;
	// Mode 0, 8 segments, variety 0.3: three letters with 3, 3 and 2 occurrences.
	GenerateFormLevel(&nodes, 8, 0.3f, 0.0f, 0.0f, 0.0f, 0);
	std::string labels = Labels(nodes);
	EXPECT_EQ(8, nodes.CountItems());
	// 8 segments over three letters leave a remainder of 2, which goes to the first two letters.
	EXPECT_EQ(3, Count(labels, "A")) << labels;
	EXPECT_EQ(3, Count(labels, "B")) << labels;
	EXPECT_EQ(2, Count(labels, "C")) << labels;
	EXPECT_EQ(std::string::npos, labels.find('1')) << labels;
	EXPECT_EQ('A', labels[0]);
	PList texts;
	// The node list is filled again below, so it has to be emptied first or the next counts would
	// include these segments.
	DeleteFormTree(&texts, &nodes);

	// With repetition, repeated letters get variants after their first occurrence.
	GenerateFormLevel(&nodes, 8, 0.3f, 0.9f, 0.0f, 0.0f, 0);
	labels = Labels(nodes);
	EXPECT_NE(std::string::npos, labels.find('1')) << labels;
	for (int32 i = 0; i < nodes.CountItems(); i++) {
		const char* label = static_cast<FormNode*>(nodes.ItemAt(i))->fLabel;
		if (label[1] == '1') {
			// For the first segment this prefix is empty, so a variant that opens the form fails
			// the check.
			std::string before = Labels(nodes).substr(0, 3 * size_t(i));
			EXPECT_NE(std::string::npos, before.find(label[0])) << labels;
		}
	}
	DeleteFormTree(&texts, &nodes);

	// Halving weights share 7 occurrences among three letters as 4, 2, 1.
	GenerateFormLevel(&nodes, 7, 0.3f, 0.0f, 0.0f, 0.0f, 1);
	labels = Labels(nodes);
	// Weights of 1, 1/2 and 1/4 add up to 1.75, and 7 / 1.75 = 4, so the shares come out whole.
	EXPECT_EQ(4, Count(labels, "A")) << labels;
	EXPECT_EQ(2, Count(labels, "B")) << labels;
	EXPECT_EQ(1, Count(labels, "C")) << labels;
	DeleteFormTree(&texts, &nodes);
}

TEST(FormTreeTest, TreesRecurseAndFlatten)
{
	SetRandomSeed(7);
	RandomSeedDefault();
	float variety[4] = {0.5f, 0.5f, 0.5f, 0.5f};
	float repetition[4] = {0.5f, 0.5f, 0.5f, 0.5f};
	float classPosition[4] = {0.5f, 0.5f, 0.5f, 0.5f};
	float rowChoice[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	int32 mode[4] = {0, 0, 0, 0};
	uint8 enabled[4] = {1, 1, 1, 1};
	FormLevelParameters parameters = {4, variety, repetition, classPosition, rowChoice, mode,
		enabled};
	PList nodes;
	BuildFormTree(&nodes, 32, 3, parameters);
	// 32 at level 3 gives four segments of 8, each split again at level 2.
	ASSERT_EQ(4, nodes.CountItems());
	PList texts;
	FlattenForm(&texts, &nodes, "", false);
	// Four segments give at least one leaf each, however the random choices fall.
	ASSERT_GE(texts.CountItems(), 4);
	// The first segment is refined: its leaves carry its letter and their own.
	const char* first = static_cast<const char*>(texts.ItemAt(0));
	EXPECT_EQ('A', first[0]);
	EXPECT_GE(strlen(first), 2u);
	DeleteFormTree(&texts, &nodes);
	EXPECT_EQ(0, nodes.CountItems());

	// Nothing is built without enabled levels, for a negative level or a length below 2.
	FormLevelParameters none = parameters;
	// The other settings stay valid, so the missing enabled table alone must stop the build.
	none.fEnabled = nullptr;
	BuildFormTree(&nodes, 32, 3, none);
	BuildFormTree(&nodes, 32, -1, parameters);
	BuildFormTree(&nodes, 1, 0, parameters);
	EXPECT_EQ(0, nodes.CountItems());
}

TEST(FormTreeTest, FlatteningFollowsLinksAndRenames)
{
	auto node = [](const char* label) {
		FormNode* made = new FormNode();
		strcpy(made->fLabel, label);
		return made;
	};
	PList nodes;
	FormNode* a = node("A");
	a->fChildren.AddItem(node("A"));
	a->fChildren.AddItem(node("B"));
	FormNode* b = node("B");
	FormNode* linked = node("A");
	// The linked node has no children of its own and points at the leaf "A" of the first segment.
	linked->fLink = static_cast<FormNode*>(a->fChildren.ItemAt(0));
	b->fChildren.AddItem(linked);
	b->fChildren.AddItem(node("A1"));
	nodes.AddItem(a);
	nodes.AddItem(b);
	PList texts;
	FlattenForm(&texts, &nodes, "", false);
	std::vector<std::string> flat;
	for (int32 i = 0; i < texts.CountItems(); i++)
		flat.push_back(static_cast<const char*>(texts.ItemAt(i)));
	EXPECT_EQ((std::vector<std::string>{"AA", "AB", "BA", "BA1"}), flat);
	PList renamed;
	FlattenForm(&renamed, &nodes, "", true);
	flat.clear();
	for (int32 i = 0; i < renamed.CountItems(); i++)
		flat.push_back(static_cast<const char*>(renamed.ItemAt(i)));
	// Renaming gives each new text the next letter: AA, AB and BA become A, B and C. BA1 is a
	// variant of BA, so it keeps C and its digit.
	EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "C1"}), flat);
	// Without a tree just the texts are freed; the nodes are still needed by the next call.
	DeleteFormTree(&renamed, nullptr);
	DeleteFormTree(&texts, &nodes);
}

TEST(FormTreeTest, CompareLabels)
{
	// A variant digit after the last letter gives 1, one after an earlier letter counts as equal
	// and gives 0, and different letters give -1.
	EXPECT_EQ(1, CompareFormLabels("AB", "AB1"));
	EXPECT_EQ(0, CompareFormLabels("A1B", "AB"));
	EXPECT_EQ(-1, CompareFormLabels("AB", "AC"));
	EXPECT_EQ(0, CompareFormLabels("AB", "AB"));
}
