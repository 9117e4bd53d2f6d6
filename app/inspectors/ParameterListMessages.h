// What the track and phrase inspectors do with the messages of the controller lane and variation
// lists: a new value, the switch between one value and an envelope, the envelope lane shown or
// hidden. The change goes into the model under the song lock, the undo step is recorded, and the
// outcome says which events the inspector publishes so that its pages are built again.
#pragma once

#include "framework/PTypes.h"

class PMessage;
class PlacedPhrase;

struct ListMessageOutcome {
	bool handled = false;
	// "SongStructureChanged" to every subscriber, the inspector itself among them.
	bool structureChangedToAll = false;
	// "SongStructureChanged" to the other subscribers.
	bool structureChangedToOthers = false;
	// "TrackContentsChanged".
	bool trackContentsChanged = false;
};

// Window looper thread, in the inspector's handler. The track inspector: 'mc!!', 'mcte', 'mcS!'
// for the controller lanes and 'pc!!', 'pcte', 'pcS!', 'pctc', 'pctm' for the variations of the
// message's "track", which must be a track of the open composition; a message for a lane,
// variation or parameter that no longer exists changes nothing.
ListMessageOutcome HandleTrackListMessage(const PMessage* message);
// The phrase inspector: the 'pc..' codes for the variations of its current placed phrase (its own
// selection; the message's "phrase" is not read). Nothing without a current phrase.
ListMessageOutcome HandlePhraseVariationMessage(const PMessage* message, PlacedPhrase* current);
