// Loading the audio file of an audio phrase. Until the sound-file reader is wired in through
// the audio service, a named file cannot be used and the phrase is left without samples.
#include "Phrase.h"

status_t Phrase::LoadAudioFile(float tempo)
{
	_ReleaseAudio();
	fOverviewCount = 0;
	if (fAudioFileName[0] == '\0')
		return P_OK;
	fAudioTempo = tempo;
	return P_ERROR;
}
