// Driving the real program's command row from outside: the row's buttons found on the screen,
// the file panels answered, the files the commands write waited for, and the outside tools that
// read them run.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "music/Database.h"
#include "music/Instrument.h"
#include "support/SketchSong.h"
#include "support/Wait.h"

inline std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

// A command's whole standard output; empty when it could not run.
inline std::string RunCommand(const std::string& command)
{
	std::string output;
	FILE* pipe = popen((command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return output;
	std::array<char, 512> buffer;
	size_t got;
	while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
		output.append(buffer.data(), got);
	pclose(pipe);
	return output;
}

inline bool HasTool(const char* tool)
{
	return RunCommand(std::string("command -v ") + tool).find(tool) != std::string::npos;
}

using SongNote = SketchNote;

// A song at 120 beats a minute in 4/4 for the program to open: one fragment of lengthTicks and
// one track on the channel given (1 unless told, and as the user's choice unless told) with the
// notes at velocity 100. The track's instrument is the group and name given (the program looks
// them up in its instrument database), else the default; a plug-in's group is its file name.
inline void WriteSong(const std::string& path, const std::vector<SongNote>& notes,
	int32_t lengthTicks, const char* instrumentGroup = nullptr,
	const char* instrumentName = nullptr, int32_t instrumentKind = kInstrumentKindMIDI,
	uint8 channel = 1, bool channelChosen = true)
{
	Composition song;
	OutlineSketchSong(&song, "Untitled", lengthTicks);
	// A MIDI description of the instrument: the file keeps only its group and name.
	DBRecord record;
	Instrument instrument;
	if (instrumentGroup != nullptr && instrumentName != nullptr) {
		StrCopy(record.fGroupPath, instrumentGroup);
		StrCopy(instrument.fName, instrumentName);
		instrument.fRecord = &record;
		instrument.fKind = instrumentKind;
	}
	Track* track = song.AddTrack(instrument.fRecord != nullptr ? &instrument : nullptr);
	track->SetMidiChannel(channel);
	if (!channelChosen)
		track->SetMidiChannel(0);
	ASSERT_TRUE(PlaceSketchNotes(track, 0, lengthTicks, notes));
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
}

// The centres of what stands out of the row's background (buttons, fields), left to right.
inline std::vector<int32_t> Faces(const ScreenPicture& picture, int32_t y)
{
	auto luma = [&](int32_t x) {
		const uint32_t pixel = picture.At(x, y);
		return (int32_t)((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
	};
	const int32_t background = luma(2);
	std::vector<int32_t> centres;
	int32_t start = -1;
	for (int32_t x = 0; x <= picture.width; x++) {
		const bool face = x < picture.width && std::abs(luma(x) - background) > 25;
		if (face && start < 0)
			start = x;
		else if (!face && start >= 0) {
			if (x - start > 20)
				centres.push_back((start + x) / 2);
			start = -1;
		}
	}
	return centres;
}

// Waits for the lowest row of the window's lower half that shows count faces: their centres
// and the row; shown receives the picture.
inline bool WaitForFaceRow(AppDriver& driver, const AppWindow& window, size_t count,
	int32_t timeoutMs, std::vector<int32_t>* faces, int32_t* row, ScreenPicture* shown = nullptr)
{
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			for (*row = picture.height - 4; *row > picture.height / 2; (*row)--) {
				*faces = Faces(picture, *row);
				if (faces->size() == count)
					return true;
			}
			return false;
		},
		timeoutMs, shown);
}

// The editor's command row: New, Open, Save, Save As, Export MIDI, WAV and AIFF, Play, Stop.
inline bool FindCommands(AppDriver& driver, const AppWindow& window, std::vector<int32_t>* x,
	int32_t* y)
{
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			for (int32_t row = 24; row < 90; row++) {
				*x = Faces(picture, row);
				if (x->size() == 9) {
					*y = row + 6;
					return true;
				}
			}
			return false;
		},
		15000);
}

// Types the path into the name field of the file panel that opened and presses Return there,
// which presses OK. The panel, with the centres of its lowest row's faces (the name field, the
// filter, OK and Cancel) and that row; a null window when no panel came or its row was not found.
inline AppWindow TypeIntoPanel(AppDriver& driver, const std::string& path,
	std::vector<int32_t>* faces, int32_t* row)
{
	AppWindow panel = driver.WaitForWindow("filepanel", 15000);
	if (!panel)
		return panel;
	if (!WaitForFaceRow(driver, panel, 4, 10000, faces, row)) {
		driver.Capture(panel).WritePng(PicturePath("program-panel-failed.png"));
		return AppWindow();
	}
	*row -= 6;
	// A click in the name field puts the keys there (an open panel's box opens with it, a save
	// panel's name has them from the start); Control-A selects its text, which typing replaces.
	driver.Click(panel, faces->front(), *row);
	driver.Key("a", true);
	driver.Type(path);
	driver.Key("Return");
	return panel;
}

// Answers the file panel that opened: the path typed into its name field, then OK.
inline bool AnswerPanel(AppDriver& driver, const std::string& path)
{
	std::vector<int32_t> faces;
	int32_t row = 0;
	const AppWindow panel = TypeIntoPanel(driver, path, &faces, &row);
	if (!panel)
		return false;
	// OK is pressed only where Return left the panel there.
	if (!WaitUntil([&] { return driver.WindowGone(panel); }, 1000))
		driver.Click(panel, faces[faces.size() - 2], row);
	if (!WaitUntil([&] { return driver.WindowGone(panel); })) {
		driver.Capture(panel).WritePng(PicturePath("program-panel-failed.png"));
		return false;
	}
	return true;
}

// Opens the song with the command row's Open and waits until the window is named after it.
inline bool OpenWithCommandRow(AppDriver& driver, const AppWindow& window, const std::string& path,
	const std::string& title)
{
	std::vector<int32_t> commands;
	int32_t row = 0;
	if (!FindCommands(driver, window, &commands, &row))
		return false;
	driver.Click(window, commands[1], row);
	return AnswerPanel(driver, path) && driver.WaitForTitle(window, title, 10000);
}

// Presses the button of that index (0 Yes, 1 No, 2 Cancel) of a question box with three: the
// lowest row that shows three faces.
inline bool AnswerQuestion(AppDriver& driver, const AppWindow& question, int32_t button,
	ScreenPicture* shown = nullptr)
{
	std::vector<int32_t> faces;
	int32_t row = 0;
	if (!WaitForFaceRow(driver, question, 3, 5000, &faces, &row, shown))
		return false;
	driver.Click(question, faces[(size_t)button], row);
	return true;
}

inline bool WaitForFile(const std::string& path)
{
	// Written beside and renamed into place: there, it is whole.
	return WaitUntil([&] { return std::filesystem::exists(path); }, 60000);
}
