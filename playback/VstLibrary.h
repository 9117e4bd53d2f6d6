// The plug-in library of the standard folders: every plug-in file found there, probed once in a
// child process and remembered with its size and date, so that a later scan probes only the files
// that are new or changed since.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "framework/PTypes.h"

class PMessage;

// One plug-in file of the library and what its probe found.
struct VstLibraryFile {
	std::string path;
	int64 size = 0;
	// Nanoseconds since the epoch.
	int64 modified = 0;
	// The probe's load status (kVstStatusLoaded when it loaded).
	int32 status = -1;
	bool instrument = false;
	// Probed by the last scan (new or changed), not taken from what was remembered.
	bool probed = false;
	int32 uniqueID = 0;
	// An instrument's effect name and the registry's info text.
	std::string name;
	std::string info;
};

class VstLibrary {
public:
	// The files of earlier scans, from a settings message of repeated "path", "size", "date",
	// "status", "instrument", "name", "info" and "id" fields, matched by index; an entry
	// without its size, date or status is dropped.
	void ReadRemembered(const PMessage* stored);
	void WriteRemembered(PMessage* stored) const;

	// Finds the plug-in files of the folders (each searched once, kVstScanDepth deep) and
	// takes each from what was remembered when its size and date are the same (and, for an
	// instrument, its instrument file is still in instrumentFolder); every other one is probed
	// in a child process, which writes an instrument's file. Files no longer found are
	// forgotten. Any thread but the real-time ones; a cancel flag that becomes true ends it
	// early, with the files probed so far. Not to be called on two threads at once.
	void Scan(const std::vector<std::string>& folders, const std::string& instrumentFolder,
		const std::atomic<bool>* cancel = nullptr);

	const std::vector<VstLibraryFile>& Files() const { return fFiles; }
	int32 CountInstruments() const;
	// Why a file that is no instrument is left out, as one line.
	static std::string LeftOutReason(const VstLibraryFile& file);

private:
	const VstLibraryFile* _Remembered(const std::string& path) const;

	std::vector<VstLibraryFile> fRemembered;
	std::vector<VstLibraryFile> fFiles;
};
