// The what codes of the editor window's commands that the shell's own pages and keys post.
#pragma once

#include "app/controls/EditorCodes.h"
#include "app/inspectors/UITransportInspector.h"
#include "framework/PTypes.h"

// Composition files: those the composition inspector posts are EditorCodes.h's.
constexpr uint32 kImportedComposition = FourCC('N', 'e', 'w', 'C');  // "song"

// History.
constexpr uint32 kHistoryUndo = FourCC('H', 'U', 'n', 'd');
constexpr uint32 kHistoryRedo = FourCC('H', 'R', 'e', 'd');
constexpr uint32 kHistoryRevert = FourCC('H', 'J', 'u', 'm');
constexpr uint32 kHistoryRename = FourCC('H', 'R', 'e', 'n');
constexpr uint32 kHistoryRemove = FourCC('H', 'R', 'e', 'm');
constexpr uint32 kHistoryRemoveEarlier = FourCC('H', 'R', 'e', 'E');
constexpr uint32 kHistoryRemoveLater = FourCC('H', 'R', 'e', 'L');
constexpr uint32 kHistoryUpdate = FourCC('H', 'u', 'p', 'd');
constexpr uint32 kHistoryLatestOnly = FourCC('H', 'S', 'h', 'L');  // "state"
// A version was stored by an edit whose thread still held the song lock: the page and the
// overview follow on the looper.
constexpr uint32 kHistoryVersionStored = FourCC('H', 'V', 's', 't');
// The page's selection changed: the selected version's file is read ahead for a revert.
constexpr uint32 kHistoryReadAhead = FourCC('H', 'R', 'd', 'A');
// What the temporary versions' stores write is made ready from the track "track" on, one
// track a message (EditorWindow::PrepareTemporaryStoresLater).
constexpr uint32 kPrepareTemporaryStores = FourCC('H', 'K', 'p', 'I');

// Transport: the transport inspector's codes ('PLAY', 'STOP', 'Pani', 'RECO'), which the editor
// answers itself while it has none.
constexpr uint32 kTransportStopped = kTransportEnded;  // "newpos"
// The start's last step: the song player takes the opened song's tracks over, and the history
// gets ready for its first version.
constexpr uint32 kPrepareSongPlayer = FourCC('_', 'P', 'r', 'P');

// The mixer's Edit button of a plug-in track: its editor opens (pointer "vsti").
constexpr uint32 kOpenPluginEditor = FourCC('V', 'S', 'T', 'e');

// The Tab key, posted by the editor window's keys to the song editor's context; no handler of
// the song editor answers it yet.
constexpr uint32 kSongEditorTabPressed = FourCC('e', 'd', '!', 'P');

// Recording and services.
constexpr uint32 kFragmentRecord = FourCC('F', 'R', 'e', 'c');  // "fragment"
constexpr uint32 kHostChange = FourCC('h', 'o', 's', 't');      // "tempo", "sig" or "srate"
