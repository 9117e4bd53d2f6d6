// The names of the events the program's contexts publish and subscribe to, each defined once.
// A name prefixed "Context:" is that event as the named context publishes it.
#pragma once

// Another composition is the open one.
constexpr const char* kSongChanged = "SongChanged";
// The song's structure or its track list changed.
constexpr const char* kSongStructureChanged = "SongStructureChanged";
// A track's placements or notes changed.
constexpr const char* kTrackContentsChanged = "TrackContentsChanged";
// A track's properties changed (its name, instrument, mute, ...).
constexpr const char* kTrackPropertiesChanged = "TrackPropertiesChanged";
// A track's mute or solo changed from the song view's header: TrackPropertiesChanged, narrowed.
constexpr const char* kTrackMuteSoloChanged = "TrackPropertiesChanged/MuteSoloChanged";
// Another track is the selected (armed) one.
constexpr const char* kTrackSelectionChanged = "TrackSelectionChanged";
// A structure unit's data changed (its chord, scale, name, ...).
constexpr const char* kFragmentDataChanged = "FragmentDataChanged";
// The selected sections changed.
constexpr const char* kFragmentSelectionChanged = "FragmentSelectionChanged";
// The structure inspector made another unit the song editor's view.
constexpr const char* kActiveViewChanged = "ActiveViewChanged";
// The selected placements changed.
constexpr const char* kPhraseSelectionChanged = "PhraseSelectionChanged";
// A placement's properties changed (its variations, its length, ...).
constexpr const char* kPhrasePropertiesChanged = "PhrasePropertiesChanged";
// A phrase of the phrase browser was chosen (object: the phrase), for the selected placements.
constexpr const char* kPhraseSelected = "PhraseSelected";
// The selected notes changed.
constexpr const char* kNoteSelectionChanged = "NoteSelectionChanged";
// The song view's showing of the held input notes went on or off (state 1 or 0).
constexpr const char* kInputNotesChanged = "InputNotesChanged";
// The play cursor moved.
constexpr const char* kTimelinePositionChanged = "TimelinePositionChanged";
// The timeline's selected range changed.
constexpr const char* kTimelineRangeChanged = "TimelineRangeChanged";
// The song player started.
constexpr const char* kPlaybackStarted = "PlaybackStarted";
// The song player stopped.
constexpr const char* kPlaybackStopped = "PlaybackStopped";
// A browser panel opened (object name: the browser's).
constexpr const char* kBrowserOpened = "BrowserOpened";
// A browser panel closed (object name: the browser's).
constexpr const char* kBrowserClosed = "BrowserClosed";
// The variations the variation panel offers changed.
constexpr const char* kVariationPoolChanged = "VariationPoolChanged";
// ActiveViewChanged as the context named "Structure" publishes it.
constexpr const char* kStructureActiveViewChanged = "Structure:ActiveViewChanged";
// A record was chosen in the chord, scale, progression, instrument or variation browser (object:
// what the record holds; null when the choice was cleared).
constexpr const char* kChordSelected = "ChordSelected";
constexpr const char* kScaleSelected = "ScaleSelected";
constexpr const char* kProgressionSelected = "ProgressionSelected";
constexpr const char* kInstrumentSelected = "InstrumentSelected";
constexpr const char* kVariationSelected = "VariationSelected";
