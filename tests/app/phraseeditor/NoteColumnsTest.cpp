// The cutting of a drag step's damage into the lane's columns, and the notes each cut rect looks
// at.
#include "app/phraseeditor/NoteColumns.h"

#include <vector>

#include <gtest/gtest.h>

#include "phrases/PlacedPhrase.h"

namespace {

const PRect kFrame(0, 0, 1920, 1080);
constexpr float kRow = 18;

// A note's damage every step pixels along the frame, on rows going down and up again.
std::vector<PRect> SpreadDamage(int32 count, float step)
{
	std::vector<PRect> pieces;
	for (int32 i = 0; i < count; i++) {
		const float left = 5 + step * (float)i;
		const float top = kRow * (float)((i * 7) % 50);
		pieces.push_back(PRect(left, top, left + 9, top + kRow + 2));
	}
	return pieces;
}

}  // namespace

// Damage all over the lane is cut into column pieces where a rect costs little, and stays one
// rect where each costs as much as a host drawing itself; two notes far apart are cut, two
// side by side stay one rect.
TEST(NoteColumns, TheDamageIsCutWhereRectsCostLessThanThePixelsTheySpare)
{
	struct Case {
		int32 notes;
		float step;
		float rectCost;
		bool cut;
	};
	const std::vector<Case> cases = {
		{300, 6, NoteColumns::kRectCost, true},
		{300, 6, NoteColumns::kHostedRectCost, false},
		{2, 950, NoteColumns::kRectCost, true},
		{2, 4, NoteColumns::kRectCost, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message()
			<< c.notes << " notes " << c.step << " apart, a rect costing " << c.rectCost);
		NoteColumns columns;
		const std::vector<PRect> pieces = SpreadDamage(c.notes, c.step);
		std::vector<PRect> rects;
		EXPECT_EQ(columns.CutDamage(pieces, kFrame, kRow, c.rectCost, &rects), c.cut);
		if (!c.cut) {
			ASSERT_EQ(rects.size(), 1u);
			continue;
		}
		EXPECT_GE((int32)rects.size(), NoteColumns::kFewestCut);
		// Every pixel of the damage is inside the rects.
		for (const PRect& piece : pieces) {
			for (float x = piece.left; x < piece.right; x++) {
				for (float y = piece.top; y < piece.bottom; y++) {
					bool covered = false;
					for (const PRect& rect : rects) {
						covered = covered
							|| (x >= rect.left && x < rect.right && y >= rect.top
								&& y < rect.bottom);
					}
					ASSERT_TRUE(covered) << "(" << x << ", " << y << ")";
				}
			}
		}
	}
}

// A rect inside one column looks at the notes whose drawing may reach into it, in their order,
// each once, however many bands they cross; a rect across two columns looks at all of them.
TEST(NoteColumns, ARectLooksOnlyAtTheNotesNearIt)
{
	NoteColumns columns;
	std::vector<PRect> rects;
	ASSERT_TRUE(
		columns.CutDamage(SpreadDamage(300, 6), kFrame, kRow, NoteColumns::kRectCost, &rects));
	// Notes near x 100: one reaching across a band's edge, one ending a few pixels before the
	// rect, one far to the right, one far below and one inside.
	const std::vector<PRect> notes = {PRect(100, 50, 110, 80), PRect(60, 10, 93, 28),
		PRect(600, 10, 610, 28), PRect(100, 900, 110, 918), PRect(96, 60, 104, 78)};
	PlacedPhrase shown;
	const PlacedPhrase* placement = &shown;
	columns.AddPhrase(placement, PRect(0, 0, 1920, 1080), notes);

	const int32* found = nullptr;
	int32 count = 0;
	ASSERT_TRUE(columns.NotesNear(placement, PRect(97, 20, 127, 100), 5, &found, &count));
	EXPECT_EQ(std::vector<int32>(found, found + count), (std::vector<int32>{0, 1, 4}));
	EXPECT_FALSE(columns.NotesNear(placement, PRect(250, 20, 262, 100), 5, &found, &count))
		<< "across the edge of two columns";
	EXPECT_FALSE(columns.NotesNear(placement, PRect(97, 20, 127, 100), 6, &found, &count))
		<< "a placement whose notes changed in number";
}
