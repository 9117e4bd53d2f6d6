// What the song view asks of the editor window: the recording pass at every start of the song
// player, whose callbacks the view holds, and the switch of the chords played on the MIDI
// keyboard.
#include "EditorWindow.h"

#include "app/songview/SongViewServices.h"

namespace {

class EditorSongViewServices : public SongViewServices {
public:
	explicit EditorSongViewServices(EditorWindow* editor) : fEditor(editor) {}

	bool ShowsInputNotes() override { return fEditor->ShowsInputNotes(); }
	// Audio thread: marks the pass and nothing else.
	void TakeRecordingPass() override { fEditor->TakeRecordingPass(); }

private:
	EditorWindow* fEditor;
};

}  // namespace

void EditorWindow::_InstallSongViewServices()
{
	if (fSongViewServices == nullptr)
		fSongViewServices.reset(new EditorSongViewServices(this));
	SetSongViewServices(fSongViewServices.get());
}

// Once the player is gone: nothing calls the services any more.
void EditorWindow::_RemoveSongViewServices()
{
	if (fSongViewServices != nullptr && SongViewHost() == fSongViewServices.get())
		SetSongViewServices(nullptr);
	fSongViewServices.reset();
}
