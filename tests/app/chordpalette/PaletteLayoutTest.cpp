// The Palette view's node tree from the chord database and up to three scales, and the layout
// that sizes its bands, groups and cells and decides where chords overflow.
#include "app/chordpalette/PaletteNodes.h"

#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {

// A tree of bands whose groups hold the given numbers of cells.
class SyntheticTree {
public:
	explicit SyntheticTree(const std::vector<std::vector<int32>>& bands)
	{
		// Each node is entered in the nodes list by Add, and the children lists only link them.
		// The destructor frees through nodes alone, so no node is deleted twice.
		top = Add(kPaletteNodeContainer, kPaletteRoleTop);
		for (const std::vector<int32>& groups : bands) {
			PaletteNode* band = Add(kPaletteNodeContainer, kPaletteRoleBand);
			top->children.AddItem(band);
			// Child 0 of each band is its header, even in a band without groups. This is why Group
			// adds 1 to its index and GroupWidths starts at 1.
			band->children.AddItem(Add(kPaletteNodeHeader, kPaletteRoleGroup));
			for (int32 cells : groups) {
				PaletteNode* group = Add(kPaletteNodeContainer, kPaletteRoleGroup);
				band->children.AddItem(group);
				for (int32 i = 0; i < cells; i++)
					group->children.AddItem(Add(kPaletteNodeCell, kPaletteRoleCell));
			}
		}
	}
	~SyntheticTree() { DeletePaletteNodes(&nodes); }

	PaletteNode* Band(int32 b) const { return PaletteChildAt(top, b); }
	PaletteNode* Group(int32 b, int32 g) const { return PaletteChildAt(Band(b), g + 1); }
	// Gives the y of the cells that are shown. An overflowIndex of 0 means that all of them fit;
	// otherwise only the cells before that index are placed, and the rest are skipped here.
	std::vector<float> CellYs(int32 b, int32 g) const
	{
		std::vector<float> ys;
		const PaletteNode* group = Group(b, g);
		const int32 shown =
			group->overflowIndex > 0 ? group->overflowIndex : group->children.CountItems();
		for (int32 k = 0; k < shown; k++)
			ys.push_back(PaletteChildAt(group, k)->frame.y);
		return ys;
	}
	std::vector<float> GroupWidths(int32 b) const
	{
		std::vector<float> widths;
		for (int32 g = 1; g < Band(b)->children.CountItems(); g++)
			widths.push_back(PaletteChildAt(Band(b), g)->frame.width);
		return widths;
	}

	PList nodes;
	PaletteNode* top;

private:
	PaletteNode* Add(int32 kind, int32 role)
	{
		PaletteNode* node = new PaletteNode(kind, role, 0);
		nodes.AddItem(node);
		return node;
	}
};

// The bands' header pitches, top first.
std::vector<int32> BandPitches(const PaletteNode* top)
{
	std::vector<int32> pitches;
	// The pitch is read from the header, the first child of each band.
	for (int32 b = 0; b < top->children.CountItems(); b++)
		pitches.push_back(PaletteChildAt(PaletteChildAt(top, b), 0)->pitch);
	return pitches;
}

class PaletteTreeTest : public testing::Test {
protected:
	PaletteNode* Build(int32 complexity)
	{
		// The scales must be prepared before the tree is built: this step may replace an empty
		// primary scale, fills in pitches and returns the root at which the bands start.
		const int32 root = PreparePaletteScales(scales, pitches);
		return BuildPaletteTree(&nodes, scales, pitches, root, complexity, gChordDB);
	}
	~PaletteTreeTest() override { DeletePaletteNodes(&nodes); }

	ShippedDatabases databases;
	// Tests fill only the slots they need; a slot left as constructed has no notes.
	Scale scales[kPaletteScaleCount];
	bool pitches[12] = {};
	PList nodes;
};

}  // namespace

TEST_F(PaletteTreeTest, CMajorGivesSevenBandsFromBDownToCWithChordsOfTheScaleOnly)
{
	scales[0] = NamedScale("Major", 0);
	PaletteNode* top = Build(2);
	// The first band is the top one, so the primary root C comes last, at the bottom.
	EXPECT_EQ(BandPitches(top), (std::vector<int32>{11, 9, 7, 5, 4, 2, 0}));
	int32 cells = 0;
	for (int32 b = 0; b < top->children.CountItems(); b++) {
		const PaletteNode* band = PaletteChildAt(top, b);
		ASSERT_EQ(band->children.CountItems(), 4) << "header, Base, +6, +7";
		EXPECT_TRUE(PaletteChildAt(band, 0)->inScale[0]);
		for (int32 g = 1; g < 4; g++) {
			const PaletteNode* group = PaletteChildAt(band, g);
			for (int32 k = 0; k < group->children.CountItems(); k++) {
				const PaletteNode* cell = PaletteChildAt(group, k);
				EXPECT_TRUE(scales[0].ContainsChord(cell->chord)) << cell->chord.GetName();
				// Child 0 is the header, so group g holds the chords of row g - 1: 0 for Base, 1
				// for +6 and 2 for +7.
				EXPECT_EQ(PaletteChordRowOf(cell->chord), g - 1) << cell->chord.GetName();
				EXPECT_EQ(cell->chord.GetRoot(), PaletteChildAt(band, 0)->pitch);
				cells++;
			}
		}
	}
	// More than two chords per band on average, so the checks inside the loops cannot pass on an
	// almost empty tree.
	EXPECT_GT(cells, 14);

	// The lowest complexity leaves only the first group beside the header.
	PaletteNode* simple = Build(0);
	for (int32 b = 0; b < simple->children.CountItems(); b++)
		EXPECT_EQ(PaletteChildAt(simple, b)->children.CountItems(), 2) << "header and Base";
}

TEST_F(PaletteTreeTest, BandsStartAtThePrimaryRootAndRootsAboveBTakeOctaveOne)
{
	scales[0] = NamedScale("Minor", 9);
	PaletteNode* top = Build(2);
	// Read from the bottom, the bands climb from the root: 9, 11, then past B to 0, 2, 4, 5, 7.
	EXPECT_EQ(BandPitches(top), (std::vector<int32>{7, 5, 4, 2, 0, 11, 9}));
	for (int32 b = 0; b < top->children.CountItems(); b++) {
		const PaletteNode* band = PaletteChildAt(top, b);
		const int32 pitch = PaletteChildAt(band, 0)->pitch;
		const PaletteNode* base = PaletteChildAt(band, 1);
		ASSERT_GT(base->children.CountItems(), 0) << pitch;
		const Chord& chord = PaletteChildAt(base, 0)->chord;
		EXPECT_EQ(chord.GetRoot(), pitch);
		// A and B lie before the wrap and carry no octave. The roots from C to G come after it,
		// and octave 1 puts them above A and B.
		EXPECT_EQ(chord.GetOctave(), pitch >= 9 ? kChordNoOctave : 1) << pitch;
	}
}

TEST_F(PaletteTreeTest, ASecondScaleAddsItsOwnPitchesAndTheChordsThatFitOnlyIt)
{
	scales[0] = NamedScale("Major", 0);
	scales[1] = NamedScale("Major", 2);
	PaletteNode* top = Build(0);
	const std::vector<int32> bands = BandPitches(top);
	EXPECT_EQ(bands.size(), 9u) << "C major and the F# and C# of D major";
	// Set by a chord such as D major, whose F# is in the second scale but not in the first.
	// Without it the flag comparisons could pass on a tree built from the first scale alone.
	bool sawSecondOnly = false;
	for (int32 b = 0; b < top->children.CountItems(); b++) {
		const PaletteNode* header = PaletteChildAt(PaletteChildAt(top, b), 0);
		EXPECT_EQ(header->inScale[0], scales[0].Contains(header->pitch));
		EXPECT_EQ(header->inScale[1], scales[1].Contains(header->pitch));
		const PaletteNode* base = PaletteChildAt(PaletteChildAt(top, b), 1);
		for (int32 k = 0; k < base->children.CountItems(); k++) {
			const PaletteNode* cell = PaletteChildAt(base, k);
			EXPECT_EQ(cell->inScale[0], scales[0].ContainsChord(cell->chord));
			EXPECT_EQ(cell->inScale[1], scales[1].ContainsChord(cell->chord));
			sawSecondOnly = sawSecondOnly || (!cell->inScale[0] && cell->inScale[1]);
		}
	}
	EXPECT_TRUE(sawSecondOnly);
}

TEST_F(PaletteTreeTest, APrimaryScaleWithoutNotesBecomesMajorOnItsOldRoot)
{
	// Only the root is set, so the scale has no notes when Build prepares it. The name is
	// replaced, but root 4 must survive.
	scales[0].SetRoot(4);
	PaletteNode* top = Build(0);
	EXPECT_STREQ(scales[0].GetName(), "Major");
	// The bands still start at E, the root the scale had.
	EXPECT_EQ(BandPitches(top).back(), 4);
}

TEST(PaletteChordRowTest, TheTopIntervalPicksTheRow)
{
	struct Case {
		std::vector<int16> notes;
		int32 row;
	};
	// The last interval decides: 7 gives row 0, 9 row 1, 10 row 2, 14 row 3, 17 row 4, 21 row 5
	// and 24 row 0 again, while 12 has no row. The pair {0, 7} ends on 7 like the triad but gets
	// -1, so two notes are not enough.
	const Case cases[] = {{{0, 4, 7}, 0}, {{0, 4, 7, 12}, -1}, {{0, 4, 7, 9}, 1},
		{{0, 4, 7, 10}, 2}, {{0, 4, 7, 14}, 3}, {{0, 4, 7, 17}, 4}, {{0, 4, 7, 21}, 5},
		{{0, 4, 7, 24}, 0}, {{0, 7}, -1}};
	for (const Case& c : cases) {
		Chord chord;
		chord.Set("Test", (int32)c.notes.size(), c.notes.data(), kKeyboardChord, kChordNoBass);
		EXPECT_EQ(PaletteChordRowOf(chord), c.row) << c.notes.back();
	}
}

TEST(PaletteLayoutTest, TwoBandsWithTheirExactFrames)
{
	SyntheticTree tree({{5, 1}, {2, 1}});
	// The second argument limits the cells in a column, the third the columns of all groups
	// together.
	LayoutPaletteNodes(tree.top, 3, 10);
	EXPECT_EQ(tree.Band(0)->frame.y, 0);
	// Three rows of 16 with a gap of 1 between them: 3 * 16 + 2 = 50. The second band's fullest
	// group has two cells, so 2 * 16 + 1 = 33.
	EXPECT_EQ(tree.Band(0)->frame.height, 50);
	// Cells fill a column downward before the next begins, so the fourth is back at 0.
	EXPECT_EQ(tree.CellYs(0, 0), (std::vector<float>{0, 16, 32, 0, 16}));
	EXPECT_EQ(tree.Band(1)->frame.y, 50);
	EXPECT_EQ(tree.Band(1)->frame.height, 33);
	EXPECT_EQ(tree.CellYs(1, 0), (std::vector<float>{50, 66}));
	for (int32 b = 0; b < 2; b++) {
		// A column is 58 wide, and two with their gap of 2 make 118. Both bands get the same
		// widths: the second band's two cells need one column, but its group is as wide as the one
		// above.
		EXPECT_EQ(tree.GroupWidths(b), (std::vector<float>{118, 58}));
		EXPECT_EQ(tree.Band(b)->frame.width, 192);
		EXPECT_EQ(PaletteChildAt(tree.Band(b), 0)->frame.width, 64);
		EXPECT_EQ(PaletteChildAt(tree.Band(b), 0)->frame.height, tree.Band(b)->frame.height);
	}
	EXPECT_EQ(tree.Group(0, 0)->overflowIndex, 0);
}

TEST(PaletteLayoutTest, SevenBandsStackFiveCellsPerColumnAtMostFiveRows)
{
	SyntheticTree tree({{1, 3, 9}, {1, 3, 9}, {1, 3, 9}, {1, 2, 3}, {1, 3, 9}, {1, 3, 9}, {1, 2}});
	LayoutPaletteNodes(tree.top, 5, 10);
	EXPECT_EQ(tree.Band(0)->frame.height, 5 * 16 + 4);
	// Nine cells at five to a column need two columns, so only the third group is wider.
	EXPECT_EQ(tree.GroupWidths(0), (std::vector<float>{58, 58, 118}));
	EXPECT_EQ(tree.CellYs(0, 2).size(), 9u);
	EXPECT_EQ(tree.Band(3)->frame.height, 3 * 16 + 2) << "its fullest group holds 3";
	EXPECT_EQ(tree.Band(6)->frame.height, 2 * 16 + 1) << "its fullest group holds 2";
}

TEST(PaletteLayoutTest, TenBandsUseSmallerCellsAndThreePerColumn)
{
	SyntheticTree tree(std::vector<std::vector<int32>>(10, std::vector<int32>{7}));
	LayoutPaletteNodes(tree.top, 5, 10);
	// A limit of 5 is passed, but with ten bands the layout stops at three rows of 14.
	EXPECT_EQ(tree.Band(0)->frame.height, 3 * 14 + 2);
	EXPECT_EQ(tree.CellYs(0, 0), (std::vector<float>{0, 14, 28, 0, 14, 28, 0}));
	// The same tree is laid out again, so the new result must replace the old one. A limit of 2 is
	// below the three allowed and takes effect.
	LayoutPaletteNodes(tree.top, 2, 10);
	EXPECT_EQ(tree.Band(0)->frame.height, 2 * 14 + 1);
}

TEST(PaletteLayoutTest, TooManyColumnsAreTakenFromTheRowsThatScoreHighest)
{
	// Rows needing 4, 3, 2, 1, 1, 1 columns at 3 cells each: two of the twelve go, one from the
	// first row and then one from the second.
	SyntheticTree tree({{12, 9, 6, 3, 3, 3}});
	LayoutPaletteNodes(tree.top, 3, 10);
	EXPECT_EQ(tree.GroupWidths(0), (std::vector<float>{178, 118, 118, 58, 58, 58}));
	// Three columns of three are nine places, and the last goes to the overflow field, which
	// leaves eight chords. In the second group two columns give six places and five chords.
	EXPECT_EQ(tree.Group(0, 0)->overflowIndex, 8);
	EXPECT_EQ(tree.Group(0, 1)->overflowIndex, 5);
	// Six cells fill two columns of three exactly, so no place is given up.
	EXPECT_EQ(tree.Group(0, 2)->overflowIndex, 0);
}

TEST(PaletteLayoutTest, AGroupCutToOneColumnOverflowsAtItsLastPlace)
{
	// Seven groups of one cell and one of nine: the nine lose their second column and show
	// four cells and the overflow field.
	std::vector<int32> groups = {9, 1, 1, 1, 1, 1, 1, 1};
	SyntheticTree tree({groups});
	// Nine cells in five rows need two columns, which with the other seven makes nine against a
	// limit of eight.
	LayoutPaletteNodes(tree.top, 5, 8);
	EXPECT_EQ(tree.GroupWidths(0)[0], 58);
	EXPECT_EQ(tree.Group(0, 0)->overflowIndex, 4);
	EXPECT_EQ(tree.CellYs(0, 0), (std::vector<float>{0, 16, 32, 48}));
}

TEST(PaletteLayoutTest, EmptyBandsAndTopsTakeNoRoom)
{
	// The first band has only its header, the second has two groups without cells.
	SyntheticTree tree({{}, {0, 0}});
	LayoutPaletteNodes(tree.top, 5, 10);
	EXPECT_EQ(tree.Band(0)->frame.height, 0);
	EXPECT_EQ(tree.Band(0)->frame.width, 0);
	// The first band has no height, so the second starts at the same y.
	EXPECT_EQ(tree.Band(1)->frame.y, 0);
	// A top without any band must also pass through the layout.
	SyntheticTree none({});
	LayoutPaletteNodes(none.top, 5, 10);
	EXPECT_EQ(none.top->frame.y, 0);
}
