// Progressions written into the structure and the uniform rebuild.
#include "SongHarmonyEdits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PRandom.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIWindow.h"

namespace {

const char* const kLessMeasures = "Less measures than chords in the progression!";
const char* const kUniformRebuildHistory = "Structure rebuilt";

// A later message overwrites an earlier one, so the caller sees only the last; message may be
// null, otherwise it must hold kAssignMessageSize characters.
void SetMessage(char* message, const char* text)
{
	if (message != nullptr)
		StrCopy(message, text, kAssignMessageSize);
}

// Only the measure's own chord is written; a null chord leaves it as it was.
void AssignChord(StructureUnit* measure, const Chord* chord)
{
	if (chord != nullptr)
		measure->fChord.CopyNotesFrom(*chord);
}

// The sequence of chord indexes for n measures and c chords, n > c.
std::vector<int32> SpreadChords(int32 chordCount, int32 measureCount)
{
	std::vector<int32> sequence;
	sequence.reserve((size_t)measureCount);
	// At least 1 here, since AssignLine handles lines with no more measures than chords itself.
	const int32 extra = measureCount - chordCount;
	auto repeat = [&](int32 chord, int32 times) {
		for (int32 i = 0; i < times; i++)
			sequence.push_back(chord);
	};
	// Four chords over six measures have two extra, so the first two double: 0 0 1 1 2 3.
	if (extra <= 3) {
		// The first chords are doubled (or the first tripled): fixed patterns of the first
		// three chords, then every other chord once.
		int32 first[3] = {1, 1, 1};
		if (extra == 1)
			first[0] = 2;
		else if (extra == 2)
			first[0] = first[1] = 2;
		else if (RandomFloat() >= 0.5f) {
			// Three extra measures are placed by chance, so the same call can differ between runs:
			// four chords over seven measures give 0 0 0 1 1 2 3 or 0 0 1 1 2 2 3.
			first[0] = 3;
			first[1] = 2;
		} else
			first[0] = first[1] = first[2] = 2;
		for (int32 chord = 0; chord < chordCount; chord++)
			repeat(chord, chord < 3 ? first[chord] : 1);
	} else {
		std::vector<int32> counts((size_t)chordCount);
		SongEditor::DistributeMeasures(counts.data(), chordCount, measureCount);
		for (int32 chord = 0; chord < chordCount; chord++)
			repeat(chord, counts[(size_t)chord]);
	}
	// A progression shorter than a pattern leaves the pattern short: its last chord holds on.
	while ((int32)sequence.size() < measureCount)
		sequence.push_back(chordCount - 1);
	// Holds exactly one chord index for each measure, which AssignLine relies on when it indexes
	// by measure.
	return sequence;
}

// Takes no lock itself; the SongEditor functions that lead here hold the structure lock around it.
void AssignLine(StructureUnit* line, const ChordProgression& progression, char* message)
{
	if (line->Children() == nullptr || line->CountChildren() == 0) {
		SetMessage(message, "Line has no measures. Abort.");
		return;
	}
	// References are left out, so the count used below can be smaller than the line's number of
	// children.
	std::vector<StructureUnit*> measures;
	for (int32 i = 0; i < line->CountChildren(); i++) {
		StructureUnit* measure = line->ChildAt(i);
		if (measure != nullptr && measure->IsReal())
			measures.push_back(measure);
	}
	const int32 measureCount = (int32)measures.size();
	const int32 chordCount = progression.CountChords();
	// Must come before the spreading, whose padding would otherwise fill the sequence with the
	// index -1.
	if (chordCount == 0)
		return;
	// One chord a measure, in order: three measures given four chords take the first three, the
	// fourth is dropped and the message says so.
	if (measureCount <= chordCount) {
		if (measureCount < chordCount)
			SetMessage(message, kLessMeasures);
		for (int32 k = 0; k < measureCount; k++)
			AssignChord(measures[(size_t)k], progression.ChordAt(k));
		return;
	}
	std::vector<int32> sequence = SpreadChords(chordCount, measureCount);
	for (int32 k = 0; k < measureCount; k++)
		AssignChord(measures[(size_t)k], progression.ChordAt(sequence[(size_t)k]));
}

// Walks the lines in order. A line with enough measures takes the whole progression; a shorter one
// shares it with the line after it, so eight chords over two real lines of four measures split at
// chord 4. Where no partner can take the second half, the line gets as many of the first chords as
// it has measures, and a numbered message replaces the one AssignLine left.
void AssignVerse(StructureUnit* verse, const ChordProgression& progression, char* message)
{
	const int32 chordCount = progression.CountChords();
	const int32 count = verse->CountChildren();
	for (int32 i = 0; i < count; i++) {
		StructureUnit* line = verse->ChildAt(i);
		if (line == nullptr || !line->IsReal())
			continue;
		const int32 measureCount = line->CountChildren();
		if (measureCount >= chordCount) {
			AssignLine(line, progression, message);
			continue;
		}
		if (i + 1 >= count) {
			AssignLine(line, progression, message);
			SetMessage(message,
				"Could not assign chord progression due to structure restrictions #4");
			continue;
		}
		StructureUnit* next = verse->ChildAt(i + 1);
		ChordProgression first;
		ChordProgression second;
		if (!next->IsReal()) {
			// The next line repeats some other line, so it cannot be given a second half of its
			// own here.
			if (next->Resolve() != line) {
				AssignLine(line, progression, message);
				SetMessage(message,
					"Could not assign chord progression due to structure restrictions #3");
				continue;
			}
			progression.SplitAt(&first, &second, chordCount / 2);
			AssignLine(line, first, message);
			// Repetitions of the line repeat its first half; the next real line takes the
			// second.
			int32 j = i + 1;
			// For the lines L, repeat of L, M, the search stops at M: L and its repeat carry the
			// first half, M the second.
			while (
				j < count && !verse->ChildAt(j)->IsReal() && verse->ChildAt(j)->Resolve() == line)
				j++;
			if (j < count && verse->ChildAt(j)->IsReal()) {
				AssignLine(verse->ChildAt(j), second, message);
				// The loop's own increment then goes on after the line that took the second half.
				i = j;
			} else {
				SetMessage(message,
					"Could not assign chord progression due to structure restrictions #2");
				// Steps back one so that the loop's increment lands on the first line the search
				// did not pass over.
				i = j - 1;
			}
			continue;
		}
		progression.SplitAt(&first, &second, chordCount / 2);
		AssignLine(line, first, message);
		AssignLine(next, second, message);
		// The next line already has its half; without this step it would be handled again as a
		// line of its own.
		i++;
	}
}

int32 StatusLevel(int32 level)
{
	return level >= 2 ? kStatusError : kStatusInformation;
}

// Empty text is dropped, so an assignment that left no message does not touch the status line.
void ReportStatus(int32 level, const char* text)
{
	if (Editor() != nullptr && text != nullptr && text[0] != '\0')
		Editor()->SetStatusText(StatusLevel(level), text);
}

// The units of the subtree at depth, references included or not, in order.
std::vector<StructureUnit*> UnitsAtDepth(StructureUnit* root, int32 depth, bool withReferences)
{
	PList list;
	root->CollectUnits(&list, depth, depth, withReferences);
	std::vector<StructureUnit*> units;
	units.reserve((size_t)list.CountItems());
	for (int32 i = 0; i < list.CountItems(); i++)
		units.push_back((StructureUnit*)list.ItemAt(i));
	return units;
}

// Replaces every reference of the depth whose parent is real by a copy of what it repeats
// (the children of a reference mirror its target and are rebuilt, so they stay as they are).
void DetachReferences(Composition* composition, int32 depth)
{
	// Replaces one reference a round and collects the units anew, because the replacement and the
	// update change the tree the collected pointers refer to.
	for (;;) {
		StructureUnit* reference = nullptr;
		for (StructureUnit* unit : UnitsAtDepth(composition->RootUnit(), depth, true)) {
			if (!unit->IsReal() && unit->Parent() != nullptr && unit->Parent()->IsReal()
				&& unit->Resolve() != nullptr) {
				reference = unit;
				break;
			}
		}
		if (reference == nullptr)
			return;
		StructureUnit* parent = reference->Parent();
		// Taken before the detaching, to look afterwards whether the same unit still stands in
		// that place.
		const int32 index = parent->IndexOfChild(reference);
		reference->DetachReference();
		// A reference that could not be replaced would be found again forever.
		if (parent->ChildAt(index) == reference)
			return;
		composition->UpdateStructure();
	}
}

void RefreshStructure(Composition* composition)
{
	composition->InvalidateStructure();
	composition->InvalidateLayout();
	composition->UpdateStructure();
}

// The structure laid out anew as the grid, the old fragments over it in their old order.
void RebuildGrid(Composition* composition, int32 measuresPerLine, int32 linesPerVerse)
{
	// Held over the whole rebuild, during which the tree is for a while without its verses.
	PAutoLocker structure(composition->StructureLock());
	StructureUnit* root = composition->RootUnit();
	composition->UpdateStructure();
	const int32 beatsPerBar = std::max(1, root->fBeatsPerBar);
	// Read before the tree is taken down, since the number of verses and lines below comes from
	// it.
	const int32 songLength = root->fLength;

	// Repeated lines and verses become copies first, so that the collection below finds real lines
	// for the repeated stretches too.
	DetachReferences(composition, kUnitDepthLine);
	DetachReferences(composition, kUnitDepthVerse);

	// The fragments outlive their lines: each line lets go of its list of children first.
	std::vector<StructureUnit*> keep = UnitsAtDepth(root, kUnitDepthFragment, true);
	// Fragments of one line share its list: the first resets it, the others find it gone. The
	// lines themselves must still exist here, so this precedes the deletion of the verses.
	for (StructureUnit* fragment : keep) {
		StructureUnit* line = fragment->Parent();
		if (line != nullptr && line->fChildren)
			line->fChildren.reset();
	}
	if (root->fChildren) {
		for (int32 i = 0; i < root->fChildren->CountItems(); i++)
			delete (StructureUnit*)root->fChildren->ItemAt(i);
		// Drops the pointers to the verses just deleted; the root and its list stay in use for the
		// new ones.
		root->fChildren->MakeEmpty();
	}

	const int32 lineTicks = beatsPerBar * measuresPerLine * kUnitTicksPerBeat;
	const int64 verseBeats = (int64)measuresPerLine * linesPerVerse * beatsPerBar;
	// Rounds up to whole verses: 70 beats with 4 bars a line, 4 lines a verse and 4 beats a bar
	// make (70 + 63) / 64 = 2 verses.
	const int64 verses = (songLength / kUnitTicksPerBeat + verseBeats - 1) / verseBeats;
	int64 position = 0;
	for (int64 i = 1; i <= verses; i++) {
		char name[kUnitNameSize];
		StructureUnit* verse = new StructureUnit;
		snprintf(name, sizeof(name), "Verse %d", (int)i);
		verse->SetName(name);
		root->AppendChild(verse);
		// Stops once the song is covered, so the last verse may be short: in the 70-beat example
		// it gets one line, starting at beat 64.
		for (int32 j = 1; j <= linesPerVerse && position < songLength; j++) {
			StructureUnit* line = new StructureUnit;
			snprintf(name, sizeof(name), "Line %d", (int)j);
			line->SetName(name);
			line->fLength = lineTicks;
			StructureUnit* fragment = new StructureUnit;
			fragment->SetName("A");
			fragment->fLength = lineTicks;
			verse->AppendChild(line);
			line->AppendChild(fragment);
			position += lineTicks;
		}
	}
	// Brings the empty grid up to date before the insertions below, which find their place by
	// tick.
	RefreshStructure(composition);

	int32 tick = 0;
	for (StructureUnit* fragment : keep) {
		// Read before the insertion, after which the fragment may no longer exist. Adding up the
		// old lengths puts the fragments end to end in their old order.
		const int32 length = fragment->fLength;
		// The structure takes the fragment over (and deletes it when nothing lies at the tick).
		(void)composition->InsertFragmentAt(tick, fragment);
		tick += length;
	}
	RefreshStructure(composition);
}

}  // namespace

namespace SongEditor {

// Starts from the powers of two in measureCount, largest first, then splits or merges them until
// there is one for each chord. Thirteen measures are 8 4 1: three chords take just that, five take
// 4 4 2 2 1, and two take 8 5. counts must have room for chordCount values.
void DistributeMeasures(int32* counts, int32 chordCount, int32 measureCount)
{
	if (counts == nullptr || chordCount <= 0)
		return;
	// Each chord still gets one measure, so here the counts add up to more than measureCount.
	if (measureCount < chordCount) {
		std::fill(counts, counts + chordCount, 1);
		return;
	}
	std::vector<int32> parts;
	for (int32 bit = 30; bit >= 0; bit--) {
		if ((measureCount & (1 << bit)) != 0)
			parts.push_back(1 << bit);
	}
	while ((int32)parts.size() < chordCount) {
		// The last of the largest parts splits in two.
		size_t largest = 0;
		for (size_t i = 0; i < parts.size(); i++) {
			// The comparison lets equal parts through, so the later one splits: 4 4 becomes 4 2 2,
			// which keeps the longer holds at the front.
			if (parts[i] >= parts[largest])
				largest = i;
		}
		// Never 0: with fewer parts than chords and at least as many measures as chords, the
		// largest part is 2 or more, and as a power of two it halves evenly.
		const int32 half = parts[largest] / 2;
		parts[largest] -= half;
		parts.insert(parts.begin() + (std::ptrdiff_t)largest + 1, half);
	}
	while ((int32)parts.size() > chordCount) {
		// The smallest parts stand last, so they are merged first: 4 2 1 for two chords becomes 4
		// 3.
		parts[parts.size() - 2] += parts.back();
		parts.pop_back();
	}
	std::copy(parts.begin(), parts.end(), counts);
}

void AssignProgressionToLine(StructureUnit* line, const ChordProgression& progression,
	char* message)
{
	if (line == nullptr)
		return;
	// A line without an owner belongs to no composition and has no structure lock to take.
	PAutoLocker structure(line->Owner() != nullptr ? line->Owner()->StructureLock() : nullptr);
	AssignLine(line, progression, message);
}

void AssignProgressionToVerse(StructureUnit* verse, const ChordProgression& progression,
	char* message)
{
	if (verse == nullptr)
		return;
	PAutoLocker structure(verse->Owner() != nullptr ? verse->Owner()->StructureLock() : nullptr);
	AssignVerse(verse, progression, message);
}

bool AssignProgression(Composition* composition, const char* progressionName, const char* unitLabel)
{
	if (composition == nullptr || progressionName == nullptr || unitLabel == nullptr)
		return false;
	// Within the caller's edit when it holds one.
	SongEdit edit;
	ChordProgression progression;
	if (gChordProgressionDB == nullptr
		|| gChordProgressionDB->GetProgressionByName(progressionName, &progression) != P_OK) {
		ReportStatus(2, "Invalid Chord Progression");
		return false;
	}
	while (*unitLabel == '>')
		unitLabel++;
	StructureUnit* unit = composition->RootUnit()->FindByName(unitLabel);
	if (unit == nullptr) {
		ReportStatus(2, "Song Fragment Not Found");
		return false;
	}

	// Starts empty, so that after the assignment an empty message means there is nothing to
	// report.
	char message[kAssignMessageSize] = {};
	switch (unit->fDepth) {
		case kUnitDepthLine:
			AssignProgressionToLine(unit, progression, message);
			break;
		case kUnitDepthVerse:
			AssignProgressionToVerse(unit, progression, message);
			break;
		case kUnitDepthRoot:
			// Repeated verses are left out. All verses write into the one message, so the last one
			// that had something to say is reported.
			for (StructureUnit* verse : UnitsAtDepth(unit, kUnitDepthVerse, false))
				AssignProgressionToVerse(verse, progression, message);
			break;
		default:
			ReportStatus(2, "Invalid Fragment Provided");
			return false;
	}
	{
		// The assignments above have let their structure lock go by now, so it is taken again for
		// the invalidation.
		PAutoLocker structure(composition->StructureLock());
		composition->InvalidateRange(0, kSongEndTick);
	}
	ReportStatus(1, message);
	if (unit->fDepth == kUnitDepthLine)
		edit.RecordFormat("Progression '%s' assigned to line", progression.GetName());
	else if (unit->fDepth == kUnitDepthVerse)
		edit.RecordFormat("Progression '%s' assigned to verse", progression.GetName());
	else
		edit.RecordFormat("Progression '%s' assigned to composition", progression.GetName());
	return true;
}

bool AssignProgressionFromWindow()
{
	EditorServices* editor = Editor();
	UIWindow* window = editor != nullptr ? editor->Window() : nullptr;
	if (window == nullptr)
		return false;
	auto* units = dynamic_cast<UIMenuField*>(window->FindElement("passignto"));
	auto* progressions = dynamic_cast<UIMenuField*>(window->FindElement("pprogs"));
	if (units == nullptr || progressions == nullptr || units->Menu() == nullptr
		|| progressions->Menu() == nullptr)
		return false;
	PMenuItem* unit = units->Menu()->FindMarked();
	PMenuItem* progression = progressions->Menu()->FindMarked();
	// Opened before the song is read, so that its lock covers the whole call; the edit inside
	// AssignProgression nests in this one, which stores the version. Without a song,
	// AssignProgression gets null and returns false.
	SongEdit edit;
	return AssignProgression(edit.Song(), progression != nullptr ? progression->Label() : "",
		unit != nullptr ? unit->Label() : "");
}

void RebuildUniformStructure(Composition* composition, int32 measuresPerLine, int32 linesPerVerse)
{
	// Values below 1 would leave the grid without bars or lines and make RebuildGrid divide by
	// zero.
	if (composition == nullptr || measuresPerLine < 1 || linesPerVerse < 1)
		return;
	// Within the caller's edit when it holds one.
	SongEdit edit;
	RebuildGrid(composition, measuresPerLine, linesPerVerse);
	edit.Record(kUniformRebuildHistory);
}

}  // namespace SongEditor
