// The program's global databases: created and loaded once at start-up in a fixed order, saved
// by the editor's save command and deleted at quit.
#pragma once

#include "framework/PTypes.h"

class Database;
class PList;

// Makes and loads the phrase database from its file path; the generators layer, which defines
// that database, installs it before InitDatabases runs. It keeps its own typed pointer; the
// registry owns the object and deletes it in DeleteDatabases.
typedef Database* (*PhraseDatabaseFactory)(const char* path);
void SetPhraseDatabaseFactory(PhraseDatabaseFactory factory);

// The phrase database made through the factory; null without a factory.
extern Database* gPhraseDatabase;
// The rhythm generators that the phrase database registers; the list does not own them.
extern PList* gRhythmGenerators;

// Creates every database from the application folder (a system path), in order:
// chords (then the basic "Major" and "Minor" when missing), guitar chords, progressions,
// scales (then their basic "Major" and "Minor"), instruments, the rhythm-generator list,
// phrases, song templates, ideas, variations, controller sets.
void InitDatabases(const char* applicationFolder);
// Saves the chords, progressions, scales, instruments and phrases that are modified.
void SaveModifiedDatabases();
// Deletes the chords, progressions, scales, instruments, phrases and variations, each saving
// itself when modified; the guitar chords, controller sets, ideas, song templates and the
// rhythm-generator list stay for the rest of the process.
void DeleteDatabases();
