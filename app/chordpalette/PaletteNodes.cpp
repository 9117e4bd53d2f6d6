// The palette node tree and its layout.
#include "PaletteNodes.h"

#include <algorithm>

#include "music/ChordDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"

namespace {

// Builds the chord grid as a tree of bands, groups and cells and gives the nodes their frames.
// PreparePaletteScales must run first, since its pitch marks and root position decide which bands
// BuildPaletteTree makes. The tree links nodes that a flat list owns, so a rebuild frees the old
// ones through that list. LayoutPaletteNodes then works from child counts alone: it picks rows and
// columns, trims columns to the maximum and places the cells.
constexpr int32 kMaxBands = 12;
constexpr int32 kMaxGroups = 8;
const float kColumnWeights[kMaxGroups] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f};

PaletteNode* AddNode(PList* nodes, int32 kind, int32 role, int32 pitch)
{
	PaletteNode* node = new PaletteNode(kind, role, pitch);
	nodes->AddItem(node);
	return node;
}

}  // namespace

const char* const kPaletteChordRowLabels[kPaletteChordRows] = {"Base", "+6", "+7", "+9", "+11",
	"+13"};

PaletteNode::PaletteNode(int32 nodeKind, int32 nodeRole, int32 nodePitch) :
	kind(nodeKind),
	role(nodeRole),
	pitch((int16)nodePitch)
{
}

int32 PaletteChordRowOf(const Chord& chord)
{
	// Tested before the span, so a two-note chord gets no row however wide it is.
	if (chord.GetNoteCount() <= 2)
		return -1;
	switch (chord.GetHighestDegree()) {
		case 6:
			return 1;
		case 7:
			return 2;
		case 9:
			return 3;
		case 11:
			return 4;
		case 13:
			return 5;
		case 8:
			return -1;
		default:
			return 0;
	}
}

int32 PreparePaletteScales(Scale* scales, bool* pitches)
{
	// Read before the database fills the primary scale, which may bring a root of its own.
	const int32 rootPosition = scales[0].GetRoot();
	if (!scales[0].IsValid() && gScaleDB != nullptr)
		(void)gScaleDB->GetScaleByName("Major", &scales[0]);
	std::fill(pitches, pitches + 12, false);
	for (int32 k = 0; k < kPaletteScaleCount; k++) {
		// The double modulo brings a negative sum into 0 to 11 as well: -3 gives -3, then 9, then
		// 9.
		for (int32 i = 0; i < scales[k].CountIntervals(); i++)
			pitches[((scales[k].GetRoot() + scales[k].IntervalAt(i)) % 12 + 12) % 12] = true;
	}
	return rootPosition;
}

void DeletePaletteNodes(PList* nodes)
{
	for (int32 i = 0; i < nodes->CountItems(); i++)
		delete (PaletteNode*)nodes->ItemAt(i);
	nodes->MakeEmpty();
}

PaletteNode* BuildPaletteTree(PList* nodes, const Scale* scales, const bool* pitches,
	int32 rootPosition, int32 complexity, const ChordDB* database)
{
	DeletePaletteNodes(nodes);
	PaletteNode* top = AddNode(nodes, kPaletteNodeContainer, kPaletteRoleTop, 0);
	// The clamp keeps at least the "Base" row: complexity 2 gives the three rows 0 to 2, and 9
	// gives all six.
	const int32 rows = std::clamp(complexity, 0, kPaletteChordRows - 1) + 1;
	const int32 records = database != nullptr ? database->CountRecords() : 0;
	for (int32 q = rootPosition; q < rootPosition + 12; q++) {
		// q runs on past the octave while p is its pitch class: from root position 64, q = 72
		// gives p = 0. Nodes store p, but the cells' chords are rooted at q.
		const int32 p = ((q % 12) + 12) % 12;
		if (!pitches[p])
			continue;
		PaletteNode* band = AddNode(nodes, kPaletteNodeContainer, kPaletteRoleBand, 0);
		// Inserting at the front puts the highest root position at the top of the grid and the
		// starting one at the bottom.
		top->children.AddItemAt(band, 0);
		PaletteNode* header = AddNode(nodes, kPaletteNodeHeader, kPaletteRoleGroup, p);
		band->children.AddItem(header);
		for (int32 k = 0; k < kPaletteScaleCount; k++)
			header->inScale[k] = scales[k].Contains(p);
		for (int32 row = 0; row < rows; row++) {
			// The group is added even if no chord will fit, because the layout takes child r + 1
			// of a band as chord row r.
			PaletteNode* group = AddNode(nodes, kPaletteNodeContainer, kPaletteRoleGroup, p);
			band->children.AddItem(group);
			for (int32 i = 0; i < records; i++) {
				const Chord* stored = database->ChordAt(i);
				if (stored == nullptr || PaletteChordRowOf(*stored) != row)
					continue;
				Chord chord(*stored);
				chord.SetRoot(q);
				bool fits[kPaletteScaleCount];
				bool any = false;
				for (int32 k = 0; k < kPaletteScaleCount; k++) {
					// A scale without intervals never counts as a fit, so an unset reference scale
					// adds no cells.
					fits[k] = scales[k].ContainsChord(chord) && scales[k].CountIntervals() > 0;
					any = any || fits[k];
				}
				if (!any)
					continue;
				PaletteNode* cell = AddNode(nodes, kPaletteNodeCell, kPaletteRoleCell, p);
				group->children.AddItem(cell);
				cell->chord = chord;
				std::copy(fits, fits + kPaletteScaleCount, cell->inScale);
			}
		}
	}
	return top;
}

void LayoutPaletteNodes(PaletteNode* top, int32 maxRows, int32 maxColumns)
{
	if (top == nullptr)
		return;
	const int32 bands = std::min(top->children.CountItems(), kMaxBands);
	// More bands mean fewer cells per column: 7 bands allow 6, and 12 allow 3. maxRows can lower
	// this further, but it stays at least 1, as it is a divisor below.
	int32 perColumn = bands >= 10 ? 3 : bands >= 8 ? 4 : bands >= 6 ? 6 : 8;
	perColumn = std::max(1, std::min(perColumn, maxRows));
	const float cellHeight = bands >= 10 ? 14.0f : bands >= 8 ? 15.0f : 16.0f;

	// Column heights per band, column counts per chord row (index r - 1).
	int32 rows[kMaxBands] = {};
	int32 columns[kMaxGroups] = {};
	int32 chordRows = 1;
	for (int32 b = 0; b < bands; b++) {
		const PaletteNode* band = PaletteChildAt(top, b);
		const int32 groups = std::min(band->children.CountItems() - 1, kMaxGroups);
		for (int32 r = 0; r < groups; r++) {
			const int32 m = PaletteChildAt(band, r + 1)->children.CountItems();
			// A band is as tall as its fullest group, up to perColumn. With perColumn 6, groups of
			// 2, 9 and 4 cells give 6 rows, and the 9 cells need (9 + 5) / 6 = 2 columns.
			rows[b] = m >= perColumn ? perColumn : std::max(rows[b], m);
			columns[r] = std::max(columns[r], (m + perColumn - 1) / perColumn);
		}
		chordRows = std::max(chordRows, groups);
	}

	int32 total = 0;
	for (int32 r = 0; r < chordRows; r++)
		total += columns[r];
	// Each pass takes one column from the chord row with the highest weighted count that still has
	// more than one. At 3 columns each, "Base" scores 1.5 and "+6" scores 1.8, so "+6" shrinks
	// first.
	for (int32 excess = total - maxColumns; excess > 0; excess--) {
		int32 best = 0;
		float bestScore = 0;
		for (int32 r = 0; r < chordRows; r++) {
			const float score = (float)columns[r] * kColumnWeights[r];
			if (columns[r] > 1 && score > bestScore) {
				best = r;
				bestScore = score;
			}
		}
		columns[best]--;
	}

	float runningTop = 0;
	top->frame.y = 0;
	for (int32 b = 0; b < bands; b++) {
		PaletteNode* band = PaletteChildAt(top, b);
		const float height =
			rows[b] > 0 ? (float)rows[b] * cellHeight + (float)(rows[b] - 1) : 0.0f;
		band->frame.y = runningTop;
		band->frame.height = height;
		float x = 0;
		if (PaletteNode* header = PaletteChildAt(band, 0)) {
			header->frame = PaletteFrame{x, runningTop, kPaletteHeaderWidth, height};
			x += kPaletteHeaderWidth;
		}
		float width = 0;
		const int32 groups = std::min(band->children.CountItems() - 1, kMaxGroups);
		for (int32 r = 0; r < groups; r++) {
			PaletteNode* group = PaletteChildAt(band, r + 1);
			const int32 count = columns[r];
			const float groupWidth = count > 0
				? (float)count * kPaletteCellWidth + kPaletteColumnGap * (float)(count - 1)
				: 0.0f;
			group->frame = PaletteFrame{x, runningTop, groupWidth, height};
			group->overflowIndex = 0;
			int32 columnsUsed = 1;
			float y = runningTop;
			float columnX = x;
			for (int32 k = 0; k < group->children.CountItems(); k++) {
				// rows[b] is at least 1 here, since a group with a cell has already raised it, so
				// the modulo cannot divide by zero.
				if (k > 0 && k % rows[b] == 0) {
					if (columnsUsed >= count) {
						// With 3 rows, 1 column and 5 cells, the loop stops at k = 3 and stores 2,
						// the last cell that got a frame. The cells from k on get none in this
						// pass.
						group->overflowIndex = k - 1;
						break;
					}
					columnsUsed++;
					y = runningTop;
					columnX += kPaletteCellWidth + kPaletteColumnGap;
				}
				PaletteChildAt(group, k)->frame =
					PaletteFrame{columnX, y, kPaletteCellWidth, cellHeight};
				y += cellHeight;
			}
			x += groupWidth + kPaletteGroupSpace;
			width += groupWidth + kPaletteGroupSpace;
		}
		band->frame.width = width;
		runningTop += height;
	}
}
