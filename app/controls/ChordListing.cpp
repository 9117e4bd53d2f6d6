// Copies of the stored chords set to a root or a top note.
#include "ChordListing.h"

#include "music/ChordDB.h"
#include "music/Scale.h"

namespace {

// The root that puts the chord's highest note on the pitch class top; a root below C stands an
// octave up.
int32 RootForTopNote(const Chord& chord, int32 top)
{
	const int32 count = chord.GetNoteCount();
	const int32 span = chord.IntervalAt(count - 1) - chord.IntervalAt(0);
	const int32 root = top - span;
	return root < 0 ? ((root % 12) + 12) % 12 : root;
}

template <typename Add>
void List(const ChordDB* database, const Scale* scale, bool byTop, int32 note, Add add)
{
	for (int32 i = 0; database != nullptr && i < database->CountChords(); i++) {
		const Chord* stored = database->ChordAt(i);
		if (stored == nullptr || (byTop && stored->GetNoteCount() == 0))
			continue;
		Chord chord(*stored);
		chord.SetRoot(byTop ? RootForTopNote(chord, note) : note);
		if (scale == nullptr || scale->ContainsChord(chord))
			add(chord);
	}
}

}  // namespace

void CopyChordsOnRoot(const ChordDB* database, const Scale* scale, int32 root,
	std::vector<Chord>* out)
{
	List(database, scale, false, root, [out](const Chord& chord) { out->push_back(chord); });
}

void CopyChordsOnRoot(const ChordDB* database, const Scale* scale, int32 root,
	std::vector<std::unique_ptr<Chord>>* out)
{
	List(database, scale, false, root,
		[out](const Chord& chord) { out->push_back(std::make_unique<Chord>(chord)); });
}

void CopyChordsWithTopNote(const ChordDB* database, const Scale* scale, int32 top,
	std::vector<std::unique_ptr<Chord>>* out)
{
	List(database, scale, true, top,
		[out](const Chord& chord) { out->push_back(std::make_unique<Chord>(chord)); });
}
