// The song view that the timeline, transport and metronome inspectors act on: its play cursor
// and its window. The song editor sets it when it builds its window and clears it before the
// window goes.
#pragma once

class SongView;

// Any thread; null before the song editor's window exists and after it is gone.
SongView* InspectedSongView();
void SetInspectedSongView(SongView* view);
