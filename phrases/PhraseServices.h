// What phrases need of the generators layer and of the audio output, reached through interfaces
// that those higher layers implement and install.
#pragma once

#include "framework/PTypes.h"

class Modificator;
class Phrase;

// Implemented by the generators layer (phrase database, rhythm-generator list and
// pseudo-generators), which installs itself at start-up.
class PhraseGeneratorService {
public:
	virtual ~PhraseGeneratorService() = default;

	// Makes phrase a deep copy, generators included, of the phrase database's record of that
	// name; -1 when there is no such record.
	[[nodiscard]] virtual status_t CopyPhraseByName(const char* name, Phrase* phrase) = 0;
	// The first phrase of the rhythm-generator list whose name equals name ignoring ASCII case;
	// null when none does.
	virtual const Phrase* FindRhythmGenerator(const char* name) = 0;
	// Define the pseudo-generators "Dummy" and "Manual Editing" onto a Modificator.
	virtual void DefineDummyGenerator(Modificator* modificator) = 0;
	virtual void DefineManualEditing(Modificator* modificator) = 0;
};

// Implemented by the playback layer's audio renderer while an audio output exists.
class PhraseAudioService {
public:
	virtual ~PhraseAudioService() = default;

	// Frames per second of the audio output.
	virtual int32 OutputSampleRate() = 0;
};

// The installed services; null until the higher layers install them (and in tests that install
// none). The caller keeps ownership.
void SetPhraseGeneratorService(PhraseGeneratorService* service);
PhraseGeneratorService* GetPhraseGeneratorService();
void SetPhraseAudioService(PhraseAudioService* service);
PhraseAudioService* GetPhraseAudioService();
