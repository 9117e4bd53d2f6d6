// The phrase inspector's clipboard of placed phrases: cut and copy take the song's selected
// placements into it, paste puts copies back at a position on the tracks they came from or all
// on one track, with the ghost links among them made again. The clipboard owns its copies, which
// belong to no track: each remembers its track by ID and a ghost's original by its place in the
// clipboard, so nothing in it points into the song.
#pragma once

#include <memory>
#include <vector>

#include "framework/PTypes.h"

class PlacedPhrase;

// Window looper thread; the commands take the song lock and the tracks' locks.
class PhraseClipboard {
public:
	PhraseClipboard();
	~PhraseClipboard();

	PhraseClipboard(const PhraseClipboard&) = delete;
	PhraseClipboard& operator=(const PhraseClipboard&) = delete;

	int32 CountItems() const { return (int32)fEntries.size(); }
	// The copy at index (its position relative to the earliest once pasted), null out of range.
	const PlacedPhrase* ItemAt(int32 index) const;
	// Index of the copy that the copy at index is a ghost of, -1 for none.
	int32 OriginalIndexAt(int32 index) const;

	// 'copy' and 'cut ': empties the clipboard and copies the selected placements into it, in
	// selection order. A ghost whose original is copied too stays its ghost; one copied alone
	// becomes independent with copies of its original's generators. With cut the placements
	// are then taken off their tracks and deleted and "Phrases cut" is recorded. The number
	// copied.
	int32 Take(bool cut);

	enum PasteResult : int32 {
		kPasted = 0,
		kPasteEmpty = 1,
		kPasteNoTrack = 2,  // "Select a track to paste the phrases in"
	};
	// 'past' (trackID -1: each copy on its own track; a copy whose track is gone is left out)
	// and 'pasp' (every copy on that track): the block goes to position, keeping its copies'
	// distances; every selection mark is cleared and the pasted placements are selected.
	// Records "Phrases pasted"; end receives the end of the block.
	PasteResult Paste(int32 position, int32 trackID, int32* end);

private:
	struct Entry {
		std::unique_ptr<PlacedPhrase> copy;
		int32 trackID;
		int32 original;
	};
	std::vector<Entry> fEntries;
};
