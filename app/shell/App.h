// The application start and its handler: the folders, the crash handler, the settings file, the
// databases and the editor window at start; alerts, file dialogs and audio device changes on
// behalf of other threads; the quit in order.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class PApplication;
class PMessage;
class PPreferenceFile;

// The application's own signature text.
constexpr const char* kAppSignature = "x-vnd.Melvanta";

// Messages the application handles.
constexpr uint32 kQuitRequest = FourCC('Q', 'W', 'I', 'T');
constexpr uint32 kWelcomeShown = FourCC('W', 'e', 'l', 'c');
constexpr uint32 kUpdateMessage = FourCC('U', 'p', 'd', 'M');
constexpr uint32 kAlertRequest = FourCC('A', 'l', 'r', 't');       // "msg", "title"
constexpr uint32 kSaveDialogRequest = FourCC('s', 'a', 'v', 'e');  // see App::RunFileDialog
constexpr uint32 kOpenDialogRequest = FourCC('o', 'p', 'e', 'n');
constexpr uint32 kAudioChannelRequest = FourCC('A', 'S', 'C', 'H');  // "channel"
constexpr uint32 kAudioDeviceRequest = FourCC('H', 'D', 'E', 'V');   // "Name", "ID"
constexpr uint32 kAudioApiRequest = FourCC('H', 'A', 'P', 'I');      // "Name", "ID"
constexpr uint32 kAudioPanelRequest = FourCC('A', 's', 'i', 'W');
constexpr uint32 kSampleRateRequest = FourCC('S', 'r', 'a', 't');    // "rate"
constexpr uint32 kBufferLengthRequest = FourCC('A', 'b', 'u', 'f');  // "fpb" (milliseconds)
// The audio driver's notices, forwarded by the editor window.
constexpr uint32 kAudioResetNotice = 2011;
constexpr uint32 kAudioBufferSizeNotice = 2012;
constexpr uint32 kAudioSampleRateNotice = 2013;
// While the JACK server the sound played through is gone: time to look for it again.
constexpr uint32 kAudioServerProbe = FourCC('A', 'u', 'S', 'P');

// The process status after a start-up that could not go on (the user was told why).
constexpr int32 kStartupFailedStatus = 255;

class App {
public:
	// Sets the signature, installs MessageReceived for every what code and runs the
	// application until it quits; 0, or kStartupFailedStatus when the start could not go on.
	static int32 Run(PApplication* app);

	// The application's handler, on the application's looper thread.
	static bool MessageReceived(void* cookie, PMessage* message);

	// The application folder (seeded from the shipped data tree on a first start), the crash
	// handler, the settings file and the language tables. P_OK, or P_NOT_FOUND when no
	// "DB" folder exists (the user has been told).
	static status_t SetupDirectories(PApplication* app);
	// The editor window with its splash, the databases, the preferences, the previews.
	static void LoadDatabases();
	// Asks about unsaved changes and takes everything down in order; false when the quit is
	// cancelled (the user said so, or a save failed), with nothing taken down.
	static bool ConfirmSaveOnQuit();

	// The per-user data folder: $MELVANTA_HOME, else $XDG_DATA_HOME/Melvanta, else
	// ~/.local/share/Melvanta; empty when none can be formed.
	static void GetUserFolder(char* path, size_t size);
	// The settings file, null before SetupDirectories and after the quit.
	static PPreferenceFile* Settings();

private:
	// The audio output's requests and the driver's notices (AppAudio.cpp); false for any other
	// what code.
	static bool HandleAudioMessage(PMessage* message);
	// Ends the looking for a JACK server that went away (AppAudio.cpp), before the quit.
	static void StopServerWatch();
};
